// Comparison of long texts in tests without printing them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace qv::test {

// Compares a long text without printing it: on failure, the lengths and
// the last characters of both.
inline ::testing::AssertionResult SameLongText(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  auto tail = [](const std::string& s) {
    return s.substr(s.size() - std::min<size_t>(s.size(), 16));
  };
  return ::testing::AssertionFailure()
         << got.size() << " bytes ending \"" << tail(got) << "\" where " << want.size()
         << " ending \"" << tail(want) << "\" were expected";
}

}  // namespace qv::test
