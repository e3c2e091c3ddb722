#pragma once
// A content digest for telling whether a file changed between two runs. Not
// a guard against an adversary: two 64-bit hashes with their own constants,
// so that an accidental match of different contents is out of reach.

#include <string>
#include <string_view>

namespace qs {

/// 32 lower-case hexadecimal digits that stand for bytes.
std::string digest(std::string_view bytes);
/// The same digits into out, which holds 32 bytes.
void digestinto(std::string_view bytes, char* out);

}  // namespace qs
