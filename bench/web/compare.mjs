// Sets the kernel benchmark compiled to WebAssembly beside the native one, one line a workload:
// name, native ns, wasm ns and their ratio. The time compared is one pass of the kernel over the
// workload (ns_px x pixels), so the reference loops that each benchmark also times do not blur
// it; a workload without that counter is compared on its wall time per iteration.
//
//   node bench/web/compare.mjs NATIVE.json WASM.jsonl
import { readFileSync } from 'node:fs';

const [nativePath, wasmPath] = process.argv.slice(2);
if (!nativePath || !wasmPath) {
  console.error('usage: node bench/web/compare.mjs NATIVE.json WASM.jsonl');
  process.exit(2);
}
const native = new Map(JSON.parse(readFileSync(nativePath, 'utf8')).benchmarks
  .filter((b) => b.run_type !== 'aggregate').map((b) => [b.name, b]));
const wasm = readFileSync(wasmPath, 'utf8').split('\n').filter((line) => line.startsWith('{'))
  .map((line) => JSON.parse(line));

const passNs = (b) => (b.ns_px !== undefined ? b.ns_px * b.pixels : b.real_time);
const width = Math.max(...wasm.map((b) => b.name.length));
console.log(`${'workload'.padEnd(width)}  ${'native ns'.padStart(12)}  ${'wasm ns'.padStart(12)}` +
  '  wasm/native');
let worst = 0;
let missing = 0;
const ratios = [];
for (const b of wasm) {
  const n = native.get(b.name);
  if (!n) {
    console.log(`${b.name.padEnd(width)}  (not in the native run)`);
    missing++;
    continue;
  }
  const ratio = passNs(b) / passNs(n);
  worst = Math.max(worst, ratio);
  ratios.push(ratio);
  console.log(`${b.name.padEnd(width)}  ${passNs(n).toFixed(0).padStart(12)}  ` +
    `${passNs(b).toFixed(0).padStart(12)}  ${ratio.toFixed(2).padStart(11)}`);
}
// The median says how far WebAssembly is behind as a rule; the highest, where it is most.
ratios.sort((x, y) => x - y);
const middle = ratios.length >> 1;
const median = ratios.length % 2 ? ratios[middle] : (ratios[middle - 1] + ratios[middle]) / 2;
console.log(`highest ratio ${worst.toFixed(2)}, median ${median.toFixed(2)} over ` +
  `${wasm.length - missing} workloads`);
process.exit(missing > 0 ? 1 : 0);
