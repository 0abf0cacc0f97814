// Whether the clipboard offers text, decided from the formats it offers, never from its text,
// and asked so that a program holding the clipboard that does not answer costs the window
// nothing.
#pragma once

namespace clipboardoffer {

enum class Offer {
    Text,   // a text format is offered
    NoText, // none is, or there is nothing on the clipboard
    Asking, // another program was asked and has not answered yet
};

// This program's own clipboard is looked at where it is: its text counts when it is not
// empty. Another program's offer counts by its formats alone, even when its text turns out
// empty: telling would mean taking the whole text over. On X11 the owner is asked in the
// background (see X11Selection) and the answer shows at a later call; on other platforms
// the offered formats are already known to Qt.
Offer ask();

// False while another program holding the clipboard has left a question unanswered for
// longer than a moment: reading its text now would wait on it.
bool ownerAnswers();

} // namespace clipboardoffer
