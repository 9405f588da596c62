// Whether a whole text matches a pattern, for report lines whose figures
// vary from run to run. POSIX regular expressions: they compile in no
// time, where each use of <regex> added seconds to a test file's compile.
#pragma once

#include <regex.h>

#include <string>
#include <vector>

namespace qv::test {

// Whether the whole of Text matches Pattern, a POSIX extended regular
// expression ("[0-9]" for a digit; a tab stands in it as itself); false
// when Pattern is none. Groups, when given, receives the texts of the
// pattern's groups on a match, the first group first (an empty text for a
// group that matched nothing).
inline bool WholeMatch(const std::string& Text, const std::string& Pattern,
                       std::vector<std::string>* Groups = nullptr) {
  regex_t re;
  if (regcomp(&re, ("^(" + Pattern + ")$").c_str(), REG_EXTENDED) != 0) return false;
  // The whole match and the group around the pattern come first.
  std::vector<regmatch_t> at(re.re_nsub + 1);
  const bool match = regexec(&re, Text.c_str(), at.size(), at.data(), 0) == 0;
  if (match && Groups) {
    Groups->clear();
    for (std::size_t i = 2; i < at.size(); ++i)
      Groups->push_back(at[i].rm_so < 0 ? std::string()
                                        : Text.substr(std::size_t(at[i].rm_so),
                                                      std::size_t(at[i].rm_eo - at[i].rm_so)));
  }
  regfree(&re);
  return match;
}

}  // namespace qv::test
