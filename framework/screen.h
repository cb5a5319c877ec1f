// The caption frame and key control every item of the show uses.
//
// ShowCaption clears the screen, writes a one-line caption in the Small font and leaves a bordered
// drawing viewport with clipping on; the key checks move the show on or end it (Esc). The title
// cards between the effect groups are drawn here too.
#pragma once

#include <cstdint>
#include <string>

namespace lumo {

void ShowCaption(const std::string& caption);
void DrawViewportBorder();
void FullScreenViewport();
void FlushKeyboard();
void WaitKeyOrQuit();
void CheckQuitKey();
// CheckQuitKey where the item goes on after a key that is not Esc (the plots between their lines):
// the key read is thrown away, and the observers are told so before it is read.
void LookForQuitKey();
[[noreturn]] void QuitToDos();

void TitleCard(const std::string& first, const std::string& second, uint16_t font);
// The two plot cards: a title card that asks the high-resolution question when there is no
// coprocessor.
void PlotTitleCard(const std::string& first, const std::string& second, uint16_t font);
void HummingbirdRefusalCard(int16_t kb);
void EgaMemorySize(int16_t& kb);

}  // namespace lumo
