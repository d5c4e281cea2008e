// RTF put in the plain form Debian 12's pandoc reads right. Its reader takes text as UTF-8 and
// every \'hh as Windows-1252, reads \uN escapes a character short, skips starred groups it
// doesn't know (the pictures among them), keeps a field's shown text only for a hyperlink written
// one way, files a starred stylesheet entry as the default style (so a link's underline spreads
// over the whole document) and loops for ever on a style based on itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/pdf/DocumentTables.hpp"

namespace quorvant::rtf {

// The RTF with its characters written as UTF-8 (\uN escapes, surrogate pairs joined, and \'hh in
// the code page of its font or of the document), each picture once, every field as its shown
// text (a hyperlink's inside a link pandoc knows), the stylesheet's entries each under its own
// number and no style based on itself.
std::string forPandoc(std::string_view rtf);

// The tables of RTF as forPandoc writes it, in the order pandoc writes them; none when they
// can't be told apart as pandoc tells them (tables inside tables).
std::vector<tables::Table> tables(std::string_view rtf);

}  // namespace quorvant::rtf
