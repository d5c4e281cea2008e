// Text cairo draws as pictures in a PDF, findable again. Cairo draws a colour face's glyphs (the
// emoji of Noto Color Emoji) into a PDF as pictures and drops their text, so a reader's search and
// copy miss them. Laid again over each such picture in a face whose glyphs draw nothing, the text
// is there to find and copy while the picture shows.
#pragma once

// cairo's drawing context and pango's line, as the callers hold them.
struct _cairo;
struct _PangoLayout;
struct _PangoLayoutLine;

namespace quorvant::findable {

// After pango has drawn `line` with the left end of its baseline at the context's current point:
// the text of its glyphs in colour faces, laid invisibly over them. Nothing on a context that draws
// no PDF. The current point is left where it was.
void colourText(_cairo* context, _PangoLayoutLine* line);

// The same for every line of `layout`, drawn with its top-left corner at the current point.
void colourText(_cairo* context, _PangoLayout* layout);

}  // namespace quorvant::findable
