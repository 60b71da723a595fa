/*
 * Builds a window from a constant table of controls and, at each click on its button, sends one
 * echo and writes the reply's fields into text boxes. The constructor hands the table to the
 * toolkit and wires the button to the handler. The handler finds boxes by their names in the
 * table, so a renamed row needs the same change there. A click works on its own sockets session
 * and reply buffer; what lasts from one click to the next is the text in the boxes and the flag
 * for the rights advice.
 */
#include "netlookup/echoscope/Form1.h"

#include "kEchoscopeIcon.h"
#include "netlookup/Module1.h"
#include "netlookup/echoscope/Echo.h"
#include "netlookup/echoscope/EchoStatus.h"

namespace echoscope {
namespace {

using tk::ControlKind;
constexpr ControlKind kLabel = ControlKind::Label;
constexpr ControlKind kText = ControlKind::TextBox;
constexpr ControlKind kLine = ControlKind::Line;
constexpr std::string_view kFrame = "Frame1";

// For boxes and labels the four numbers are left, top, width and height in twips, followed by the
// tab index; for lines they are the two end points, so Line1 runs from (120, 4200) to (4440,
// 4200). The string after the frame's name on a text box is its accessible name.
constexpr tk::ControlSpec kControls[] = {
    {ControlKind::Frame, "Frame1", "Ping...", 120, 120, 4935, 4335, 0},
    {kLabel, "Host", "Host", 240, 360, 735, 255, 19, kFrame},
    {kText, "Text1", "", 1080, 360, 2175, 285, 1, kFrame, "Host"},
    {kLabel, "Label1", "Address", 240, 720, 855, 255, 3, kFrame},
    {kText, "Text2", "", 1080, 720, 2175, 285, 2, kFrame, "Address"},
    {kLabel, "Label2", "Send", 240, 1080, 735, 255, 4, kFrame},
    {kText, "Text3", "Echo this", 1080, 1080, 2175, 285, 12, kFrame, "Send"},
    {ControlKind::CommandButton, "Command1", "Ping", 3600, 360, 1095, 375, 5, kFrame},
    {kLabel, "Label9", "Response", 960, 1680, 975, 255, 20, kFrame},
    {kLabel, "Label3", "Return Status", 240, 2040, 1455, 255, 6, kFrame},
    {kText, "Text4(0)", "", 1680, 2040, 2415, 285, 13, kFrame, "Return Status"},
    {kLabel, "Label4", "Address (dec)", 240, 2400, 1455, 255, 7, kFrame},
    {kText, "Text4(1)", "", 1680, 2400, 2415, 285, 14, kFrame, "Address (dec)"},
    {kLabel, "Label5", "Round Trip Time", 240, 2760, 1455, 255, 8, kFrame},
    {kText, "Text4(2)", "", 1680, 2760, 2415, 285, 15, kFrame, "Round Trip Time"},
    {kLabel, "Label6", "Data Packet Size", 240, 3120, 1575, 255, 9, kFrame},
    {kText, "Text4(3)", "", 1680, 3120, 2415, 285, 16, kFrame, "Data Packet Size"},
    {kLabel, "Label7", "Data Returned", 240, 3480, 1455, 255, 10, kFrame},
    {kText, "Text4(4)", "", 1680, 3480, 2415, 285, 17, kFrame, "Data Returned"},
    {kLabel, "Label8", "Data pointer", 240, 3840, 1455, 255, 11, kFrame},
    {kText, "Text4(5)", "", 1680, 3840, 2415, 285, 18, kFrame, "Data pointer"},
    // An open box round the response rows, with a gap in its top edge for the title.
    {kLine, "Line5", "", 720, 1800, 120, 1800, -1, kFrame},
    {kLine, "Line4", "", 4440, 1800, 1920, 1800, -1, kFrame},
    {kLine, "Line3", "", 120, 4200, 120, 1800, -1, kFrame},
    {kLine, "Line2", "", 4440, 4200, 4440, 1800, -1, kFrame},
    {kLine, "Line1", "", 120, 4200, 4440, 4200, -1, kFrame, {}, tk::SystemColor::ToolTipText},
};

constexpr tk::FormSpec kForm = {
    .caption = "echoscope",
    .iconSvg = kEchoscopeIcon,
    .border = tk::BorderStyle::Sizable,
    .maximizeButton = true,
    .clientWidth = 5190,
    .clientHeight = 4560,
    .startPosition = tk::Point{3255, 2595},
    .controls = kControls,
};

}  // namespace

// The click handler captures this, so the object must stay at its address for as long as the
// button can be clicked.
Form1::Form1() : form_(kForm) {
  form_["Command1"].OnClick([this] { Command1_Click(); });
}

void Form1::Command1_Click() {
  // Declared first, so it is destroyed last on the way out, after the boxes are filled and any
  // advice has been shown.
  const netlookup::SocketsSession sockets;
  if (!sockets) {
    tk::MsgBox("Windows Sockets for 32 bit Windows environments is not successfully responding.");
    return;
  }
  // A name that can't be resolved gives an empty text, which clears Text2. The click still goes
  // on, and SendEcho answers with status -1.
  const std::string address = ResolveHostAddress(form_["Text1"].Text());
  form_["Text2"].SetText(address);
  const std::string payload = form_["Text3"].Text();
  // The braces zero the reply, so a failed echo shows 0, "0 ms" and "0 bytes" rather than stray
  // memory.
  EchoReply reply{};
  bool noRights = false;
  const int32_t status = SendEcho(address, payload, reply, &noRights);
  form_["Text4(0)"].SetText(EchoStatusText(status));
  form_["Text4(1)"].SetText(std::to_string(reply.Address()));
  form_["Text4(2)"].SetText(std::to_string(reply.RoundTripTime()) + " ms");
  form_["Text4(3)"].SetText(std::to_string(reply.DataSize()) + " bytes");
  // With no data back the box keeps what an earlier reply put there.
  if (reply.bytes[icmp::kDataOffset] != 0) form_["Text4(4)"].SetText(reply.DataText());
  form_["Text4(5)"].SetText(std::to_string(reply.DataPointer()));
  // The status box only says "general failure"; say once how to get the rights.
  if (noRights && !rightsExplained_) {
    // Set before the box opens, so that a click handled while it is up could not open a second
    // one.
    rightsExplained_ = true;
    tk::MsgBox(EchoRightsAdvice(tk::ProgramFolder() + "/echoscope"), tk::MsgIcon::Information);
  }
  // The guard cleans up here, after every box is filled.
}

}  // namespace echoscope
