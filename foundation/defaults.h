#pragma once
// The compiled-in settings: what every run has where the settings file gives
// nothing, and what a part of the program falls back on when it runs without
// settings stored (as in the tests of that part alone).

#include "foundation/records.h"

namespace qs::defaults {

inline const FragmentFolder kFragmentFolder{"projs\\"};
inline const BuildFolder kBuildFolder{"build\\"};
inline const Delimiters kDelimiters{"[[", "]]"};
inline const Mark kMark{"{{range %s }}", "{{end}}"};
inline const Output kOutput{".html"};

/// The two converters every installation has, in this order: Markdown
/// through pandoc, and ".crl" downloads through curl (each beside the
/// executable, whose folder the "%" of the command stands for).
inline const Handler kHandlers[] = {
    {".md", "%spandoc\\pandoc.exe -f markdown_strict-smart+raw_html -t html %s -o %s"},
    {".crl", "%curl\\curl.exe -K %s -o %s"},
};

/// The stored setting, or fallback when none is stored.
template <class T>
const T& orfallback(const T* stored, const T& fallback) {
  return stored ? *stored : fallback;
}

}  // namespace qs::defaults
