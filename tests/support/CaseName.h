#pragma once
// Readable names for the cases of a parameterised suite, for the fourth
// argument of INSTANTIATE_TEST_SUITE_P: the case's index, which keeps the names
// unique, followed by its own description (a name, what, why or text member)
// or its value, in the letters, digits and underscores GoogleTest allows.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <type_traits>

struct CaseName {
  template <class T> std::string operator()(const testing::TestParamInfo<T>& info) const {
    return std::to_string(info.index) + Identifier(Describe(info.param));
  }

private:
  template <class S> static std::string Text(const S& text) {
    if constexpr (requires { text.toStdString(); })
      return text.toStdString();
    else
      return std::string(text);
  }

  template <class S> static constexpr bool IsText = requires(const S& text) { text.toStdString(); }
  || std::is_constructible_v<std::string, const S&>;

  template <class T> static std::string Describe(const T& value) {
    if constexpr (requires { requires IsText<decltype(value.name)>; })
      return Text(value.name);
    else if constexpr (requires { requires IsText<decltype(value.what)>; })
      return Text(value.what);
    else if constexpr (requires { requires IsText<decltype(value.why)>; })
      return Text(value.why);
    else if constexpr (requires { requires IsText<decltype(value.text)>; })
      return Text(value.text);
    else if constexpr (std::is_enum_v<T>)
      return std::to_string(static_cast<long long>(value));
    else if constexpr (std::is_arithmetic_v<T>)
      return testing::PrintToString(value);
    else if constexpr (IsText<T>)
      return Text(value);
    else
      return {};
  }

  // Every run of other characters (spaces, signs, letters beyond ASCII)
  // becomes one underscore.
  static std::string Identifier(const std::string& text) {
    std::string out;
    bool gap = true;
    for (unsigned char c : text) {
      if (c < 128 && std::isalnum(c)) {
        if (gap)
          out += '_';
        out += char(c);
        gap = false;
      } else {
        gap = true;
      }
    }
    return out;
  }
};
