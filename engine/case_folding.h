#pragma once

#include <string>
#include <string_view>

namespace engine {

// `name` case folded as the drives that ignore case compare names (exFAT,
// FAT and NTFS, as Windows sees them): each character of the Basic
// Multilingual Plane that Unicode folds one to one (CaseFolding.txt, status
// C and S) is replaced by its folding, so É and é, Σ, σ and ς, or K and the
// Kelvin sign fold alike. Characters beyond that plane, which those drives'
// tables do not reach, and bytes that are not UTF-8 stay as they are.
// Two names fold alike when such a drive could hold them under one name.
std::string caseFolded(std::string_view name);

}  // namespace engine
