// The name a mistyped word was most likely meant to be, for "did you mean ...?".
#ifndef CLIENT_COMMANDS_NEAREST_NAME_H
#define CLIENT_COMMANDS_NEAREST_NAME_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The number of letters to insert, delete, change or swap with a neighbour to turn `a` into `b`
// (the optimal string alignment distance), ignoring ASCII letter case.
std::size_t EditDistance(std::string_view a, std::string_view b);

// The name of `names` nearest to `word`, the first of them on a tie; nothing when even that one
// is more than two edits away, or as many edits as `word` has letters (a word that shares
// nothing with it).
std::optional<std::string> NearestName(std::string_view word,
                                       const std::vector<std::string>& names);

#endif  // CLIENT_COMMANDS_NEAREST_NAME_H
