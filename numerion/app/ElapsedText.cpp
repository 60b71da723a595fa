/*
 * Puts the sentence built by ElapsedMessage into an information box.
 */
#include "numerion/Utilita.h"
#include "toolkit/Toolkit.h"

void ElapsedText(const SystemTimeStamp& start, const SystemTimeStamp& end) {
  tk::MsgBox(ElapsedMessage(start, end), tk::MsgIcon::Information, "Tempo Impiegato");
}
