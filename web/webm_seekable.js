// Makes the browser's WebM recording one that players can measure and seek.
//
// MediaRecorder writes its file as it goes, so it cannot know the length: the segment and its
// clusters have "unknown" sizes, the segment info has no duration and there are no cues. Once the
// recording has stopped this walks the file's elements and writes it again with every size known,
// the duration in the info, a cue for every cluster that starts with a key frame, and a seek head
// that points at the info, the tracks and the cues. Frames are copied as they are; nothing is
// decoded. A file it does not understand is handed back unchanged.
'use strict';

window.LumoWebm = (function () {
  const kId = {
    ebml: 0x1a45dfa3, segment: 0x18538067, seekHead: 0x114d9b74, seek: 0x4dbb, seekId: 0x53ab,
    seekPosition: 0x53ac, info: 0x1549a966, timecodeScale: 0x2ad7b1, duration: 0x4489,
    tracks: 0x1654ae6b, cluster: 0x1f43b675, timecode: 0xe7, simpleBlock: 0xa3,
    blockGroup: 0xa0, block: 0xa1, referenceBlock: 0xfb, cues: 0x1c53bb6b, cuePoint: 0xbb, cueTime: 0xb3,
    cueTrackPositions: 0xb7, cueTrack: 0xf7, cueClusterPosition: 0xf1, void: 0xec,
  };
  // The segment's own children: an unknown-sized cluster ends where one of these begins.
  const kTopLevel = new Set([kId.seekHead, kId.info, kId.tracks, kId.cluster, kId.cues,
    0x1254c367, 0x1043a770, 0x1941a469]);
  const kUnknownSize = -1;

  // ---- Reading ----

  function readId(bytes, at) {
    const first = bytes[at];
    const length = first >= 0x80 ? 1 : first >= 0x40 ? 2 : first >= 0x20 ? 3 : first >= 0x10 ? 4 : 0;
    if (length === 0 || at + length > bytes.length) throw new Error('bad element id');
    let id = 0;
    for (let i = 0; i < length; i++) id = id * 256 + bytes[at + i];
    return { id, length };
  }

  function readSize(bytes, at) {
    const first = bytes[at];
    let length = 1;
    while (length <= 8 && !(first & (0x80 >> (length - 1)))) length++;
    if (length > 8 || at + length > bytes.length) throw new Error('bad element size');
    let value = first & (0xff >> length);
    let allOnes = value === (0xff >> length);
    for (let i = 1; i < length; i++) {
      value = value * 256 + bytes[at + i];
      allOnes = allOnes && bytes[at + i] === 0xff;
    }
    return { size: allOnes ? kUnknownSize : value, length };
  }

  // The element at `at`: its id, where its data starts and ends (an unknown size runs to `end`).
  function readElement(bytes, at, end) {
    const { id, length: idLength } = readId(bytes, at);
    const { size, length: sizeLength } = readSize(bytes, at + idLength);
    const data = at + idLength + sizeLength;
    const known = size !== kUnknownSize;
    return { id, start: at, data, end: known ? data + size : end, known };
  }

  function readUnsigned(bytes, from, to) {
    let value = 0;
    for (let i = from; i < to; i++) value = value * 256 + bytes[i];
    return value;
  }

  // A cluster of unknown size ends at the next element of the segment's level.
  function clusterChildren(bytes, cluster) {
    const children = [];
    let at = cluster.data;
    while (at < cluster.end) {
      const child = readElement(bytes, at, cluster.end);
      if (kTopLevel.has(child.id)) break;
      children.push(child);
      at = child.end;
    }
    return { children, end: at };
  }

  // A block's track and time relative to its cluster, and whether it is a key frame: a
  // SimpleBlock says so in its flags, a BlockGroup by having no reference to another frame.
  // Null for a child that is no block.
  function blockOf(bytes, element) {
    let block = element;
    let key = false;
    if (element.id === kId.blockGroup) {
      const inner = [];
      for (let at = element.data; at < element.end;) {
        const child = readElement(bytes, at, element.end);
        inner.push(child);
        at = child.end;
      }
      block = inner.find((child) => child.id === kId.block);
      if (!block) return null;
      key = !inner.some((child) => child.id === kId.referenceBlock);
    } else if (element.id !== kId.simpleBlock) {
      return null;
    }
    const track = readSize(bytes, block.data);
    const at = block.data + track.length;
    const relative = (bytes[at] << 8 | bytes[at + 1]) << 16 >> 16;
    if (element.id === kId.simpleBlock) key = (bytes[at + 2] & 0x80) !== 0;
    return { track: track.size, relative, key };
  }

  function parse(bytes) {
    let at = 0;
    const header = readElement(bytes, at, bytes.length);
    if (header.id !== kId.ebml) throw new Error('not an EBML file');
    const segment = readElement(bytes, header.end, bytes.length);
    if (segment.id !== kId.segment) throw new Error('no segment');
    const parts = { header: bytes.subarray(0, header.end), info: null, tracks: null, clusters: [],
      timecodeScale: 1000000 };
    at = segment.data;
    while (at < segment.end) {
      let element = readElement(bytes, at, segment.end);
      if (element.id === kId.cluster) {
        const { children, end } = clusterChildren(bytes, element);
        element = { ...element, end };
        const cluster = { timecode: 0, children: [], bytes };
        for (const child of children) {
          if (child.id === kId.timecode) cluster.timecode = readUnsigned(bytes, child.data, child.end);
          else cluster.children.push(child);
        }
        parts.clusters.push(cluster);
      } else if (element.id === kId.info) {
        parts.info = element;
        let child = element.data;
        while (child < element.end) {
          const inner = readElement(bytes, child, element.end);
          if (inner.id === kId.timecodeScale) {
            parts.timecodeScale = readUnsigned(bytes, inner.data, inner.end);
          }
          child = inner.end;
        }
      } else if (element.id === kId.tracks) {
        parts.tracks = element;
      }
      at = element.end;
    }
    if (!parts.info || !parts.tracks || parts.clusters.length === 0) {
      throw new Error('no info, tracks or clusters');
    }
    return parts;
  }

  // ---- Writing ----

  function idBytes(id) {
    const out = [];
    for (let value = id; value > 0; value = Math.floor(value / 256)) out.unshift(value & 0xff);
    return out;
  }

  // Sizes are written in eight bytes, so an element's header never changes length.
  function sizeBytes(size) {
    const out = [0x01];
    for (let shift = 6; shift >= 0; shift--) out.push(Math.floor(size / 2 ** (shift * 8)) & 0xff);
    return out;
  }

  function element(id, ...payloads) {
    const size = payloads.reduce((sum, part) => sum + part.length, 0);
    const out = new Uint8Array(idBytes(id).length + 8 + size);
    out.set([...idBytes(id), ...sizeBytes(size)]);
    let at = out.length - size;
    for (const part of payloads) {
      out.set(part, at);
      at += part.length;
    }
    return out;
  }

  function unsigned(id, value) {
    const bytes = [];
    do {
      bytes.unshift(value & 0xff);
      value = Math.floor(value / 256);
    } while (value > 0);
    return element(id, Uint8Array.from(bytes));
  }

  function float64(id, value) {
    const bytes = new Uint8Array(8);
    new DataView(bytes.buffer).setFloat64(0, value);
    return element(id, bytes);
  }

  // The info's own children less any duration, then the duration in timecode units.
  function infoWithDuration(bytes, info, duration) {
    const kept = [];
    let at = info.data;
    while (at < info.end) {
      const child = readElement(bytes, at, info.end);
      if (child.id !== kId.duration && child.id !== kId.void) {
        kept.push(bytes.subarray(child.start, child.end));
      }
      at = child.end;
    }
    return element(kId.info, ...kept, float64(kId.duration, duration));
  }

  // Each cluster with its size known, and where its first key frame is, if it starts with one.
  function writeClusters(parts) {
    return parts.clusters.map((cluster) => {
      const children = cluster.children.map((child) => cluster.bytes.subarray(child.start,
        child.end));
      const blocks = cluster.children.map((child) => blockOf(cluster.bytes, child))
        .filter((block) => block !== null);
      const last = blocks.length ? Math.max(...blocks.map((block) => block.relative)) : 0;
      return { bytes: element(kId.cluster, unsigned(kId.timecode, cluster.timecode), ...children),
        timecode: cluster.timecode, key: blocks[0]?.key ? blocks[0] : null,
        lastTime: cluster.timecode + last };
    });
  }

  function seekEntry(id, position) {
    return element(kId.seek, element(kId.seekId, Uint8Array.from(idBytes(id))),
      unsigned(kId.seekPosition, position));
  }

  // frameMs: the length of the last frame, which the blocks' times do not give.
  function rewrite(bytes, frameMs) {
    const parts = parse(bytes);
    const clusters = writeClusters(parts);
    const unitsPerMs = 1000000 / parts.timecodeScale;
    const duration = Math.max(...clusters.map((c) => c.lastTime)) + frameMs * unitsPerMs;
    const info = infoWithDuration(bytes, parts.info, duration);
    const tracks = bytes.subarray(parts.tracks.start, parts.tracks.end);
    // The seek head is given room for the largest positions and a void element fills the rest, so
    // the positions after it are known before it is written.
    const seekLength = (positions) => element(kId.seekHead, ...positions.map(([id, position]) =>
      seekEntry(id, position))).length;
    const kVoidHeader = 9;
    const reserved = seekLength([[kId.info, 2 ** 48], [kId.tracks, 2 ** 48],
      [kId.cues, 2 ** 48]]) + kVoidHeader;
    const infoAt = reserved, tracksAt = infoAt + info.length;
    let at = tracksAt + tracks.length;
    const cuePoints = [];
    for (const cluster of clusters) {
      if (cluster.key) {
        cuePoints.push(element(kId.cuePoint, unsigned(kId.cueTime, cluster.timecode),
          element(kId.cueTrackPositions, unsigned(kId.cueTrack, cluster.key.track),
            unsigned(kId.cueClusterPosition, at))));
      }
      at += cluster.bytes.length;
    }
    const cues = element(kId.cues, ...cuePoints);
    const head = element(kId.seekHead, seekEntry(kId.info, infoAt),
      seekEntry(kId.tracks, tracksAt), seekEntry(kId.cues, at));
    const seekHead = [head, element(kId.void, new Uint8Array(reserved - head.length -
      kVoidHeader))];
    const segment = element(kId.segment, ...seekHead, info, tracks,
      ...clusters.map((c) => c.bytes), cues);
    const out = new Uint8Array(parts.header.length + segment.length);
    out.set(parts.header);
    out.set(segment, parts.header.length);
    return { bytes: out, durationMs: duration / unitsPerMs, cues: cuePoints.length };
  }

  // The recording as a seekable file, or as it was when it cannot be read.
  async function seekable(blob, frameMs) {
    const bytes = new Uint8Array(await blob.arrayBuffer());
    try {
      return new Blob([rewrite(bytes, frameMs).bytes], { type: blob.type });
    } catch (error) {
      console.warn('lumo: the recording is kept as the browser wrote it:', error);
      return blob;
    }
  }

  return { seekable, rewrite };
})();
