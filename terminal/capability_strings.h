// Terminal protocol: the strings of a terminal's description, checked before the program uses them. A description
// is data from outside: a capability is used only when its parameters are of the kinds the program passes (numbers),
// padding is dropped (it is a delay, never text to show), and a terminal that cannot show the screen is known even
// where no description can be found.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace chill::terminal {

// Whether a parameterised capability takes numbers only: it has no string operation (%s, %l), so that expanding it
// with the program's numbers reads nothing else.
bool TakesNumbersOnly(std::string_view capability);

// A capability that takes no parameters, as bytes to send or to compare: its %% as %, its padding dropped; nothing
// when it holds any other % operation (it would need parameters the program does not pass).
std::optional<std::string> PlainCapability(std::string_view capability);

// The string without its padding ($<5>, $<2.5*/> and the like).
std::string DropPadding(std::string_view capability);

// Whether a cursor address expanded for row 5, column 10 (0-based 4 and 9) is the ANSI form the program writes
// (CSI 5 ; 10 H, or HVP's CSI 5 ; 10 f).
bool IsAnsiCursorAddress(std::string_view expanded);

// The terminals that cannot show the screen, known by name without their description: those that cannot move
// their cursor (dumb, hard-copy) and those that do not take the ANSI sequences (vt52).
bool CannotShowScreenByName(std::string_view term);
// Those of them that move their cursor with sequences of their own, not the ANSI ones (vt50, vt50h, vt52).
bool TakesNoAnsiSequencesByName(std::string_view term);

}  // namespace chill::terminal
