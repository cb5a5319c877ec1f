// The opening sequence: the show's titles and a report of the machine it runs on.
//
// The processor probe runs here, so the plot cards later know whether a coprocessor is present.
#include <string>

#include "framework/probes.h"
#include "framework/screen.h"
#include "framework/show.h"
#include "overlay/sequences.h"
#include "platform/graphics.h"

namespace lumo::overlay {

void OpeningSequence() {
  std::string cpuName;
  std::string fpuName;
  DescribeProcessors(cpuName, fpuName);
  ShowCaption("");
  const auto mid = static_cast<int16_t>(GetMaxX() / 2);
  SetTextStyle(kTriplexFont, kHorizontalText, 5);
  SetTextJustify(kCentreText, kTopText);
  OutTextXY(mid, 60, OpeningTitles[0]);
  OutTextXY(mid, 110, OpeningTitles[1]);
  OutTextXY(mid, 160, OpeningTitles[2]);
  OutTextXY(mid, 210, OpeningTitles[3]);
  WaitKeyOrQuit();
}

}  // namespace lumo::overlay
