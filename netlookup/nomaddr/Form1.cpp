/*
 * Describes the window in two constant tables and wires up its button: a click passes the text of
 * Text1 to HostNameFromAddress and puts the result in Text2.
 */
#include "netlookup/nomaddr/Form1.h"

#include "kNomaddrIcon.h"
#include "netlookup/nomaddr/HostName.h"

namespace nomaddr {
namespace {

using tk::ControlKind;

// The numbers are left, top, width and height in twips, then the tab index.
constexpr tk::ControlSpec kControls[] = {
    {ControlKind::Label, "Label1", "IP Address", 120, 480, 1695, 375, 3},
    {ControlKind::TextBox, "Text1", "127.0.0.1", 1920, 360, 2535, 375, 0, {}, "IP Address"},
    {ControlKind::Label, "Label2", "Host Name", 120, 1200, 1815, 375, 4},
    {ControlKind::TextBox, "Text2", "localhost", 1920, 1080, 2535, 375, 1, {}, "Host Name"},
    {ControlKind::CommandButton, "Command1", "Get Host Name", 2520, 1920, 1935, 495, 2},
};

constexpr tk::FormSpec kForm = {
    .caption = "Host Name from IP Addres",
    .iconSvg = kNomaddrIcon,
    .border = tk::BorderStyle::Sizable,
    .maximizeButton = true,
    .clientWidth = 4680,
    .clientHeight = 2685,
    .startPosition = tk::Point{3405, 3195},
    .controls = kControls,
};

}  // namespace

Form1::Form1() : form_(kForm) {
  // The handler keeps this, so the Form1 must stay at its address while the button can be clicked.
  // Text2 changes only after the lookup has returned, so its old text is still there during any
  // message box the lookup shows.
  form_["Command1"].OnClick(
      [this] { form_["Text2"].SetText(HostNameFromAddress(form_["Text1"].Text())); });
}

}  // namespace nomaddr
