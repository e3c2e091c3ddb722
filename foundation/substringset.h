#pragma once
// A set of texts that answers "does any of them occur inside this text?" in
// one pass over the text, however many texts the set holds (an Aho-Corasick
// automaton over bytes).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

class SubstringSet {
 public:
  /// Builds the automaton once; time and memory linear in the total length
  /// of the texts. Empty texts are left out: an empty text occurs nowhere.
  explicit SubstringSet(const std::vector<std::string>& texts);

  /// True when some text of the set occurs in s, byte for byte and
  /// case-sensitively. Linear in the length of s.
  bool occursin(std::string_view s) const;

 private:
  static constexpr int32_t kNone = -1;
  struct Node {
    int32_t firstchild = kNone;  // children form a list through nextsibling
    int32_t nextsibling = kNone;
    int32_t fallback = 0;    // longest proper suffix that is also a prefix
    unsigned char byte = 0;  // the byte on the edge from the parent
    bool ends = false;       // some text ends here or at a fallback
  };

  int32_t child(int32_t node, unsigned char byte) const;
  int32_t addchild(int32_t node, unsigned char byte);
  void linkfallbacks();

  std::vector<Node> nodes_;
};

}  // namespace qs
