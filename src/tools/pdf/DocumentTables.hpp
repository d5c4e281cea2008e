// The tables of a word-processing file as the file draws them: how wide each column is, which
// cells span columns or rows and which sides of a cell carry a line. pandoc keeps a table's text
// but, reading OpenDocument and RTF, none of that (a spanning cell comes out as one column wide,
// so the cells after it land under the wrong columns), and for no format the lines; the tables
// read here are laid over the HTML pandoc writes, table for table, row for row.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvant::tables {

// One side of a cell: a line `points` wide (none at 0), in a CSS style and colour.
struct Side {
    double points = 0;
    std::string style = "solid";
    std::string color = "#000000";
};

enum SideIndex { top = 0, right = 1, bottom = 2, left = 3 };

struct Cell {
    int columns = 0;       // columns it spans; 0 leaves pandoc's as they are
    int rows = 0;          // rows it spans; 0 as for columns
    bool covered = false;  // merged into a cell before it: pandoc writes it, the table doesn't
    std::array<std::optional<Side>, 4> sides;  // top, right, bottom, left; none when unsaid
};

struct Row {
    std::vector<Cell> cells;  // each cell pandoc writes for the row, in order
};

struct Table {
    std::vector<double> columns;  // each column's width in any one unit; empty when unknown
    std::vector<Row> rows;
};

// The tables of an OpenDocument text's content.xml, in the order they open.
std::vector<Table> fromOpenDocument(std::string_view content);

// The lines of a Word document's tables (word/document.xml, with word/styles.xml for the tables'
// styles), in the order they open; pandoc keeps their columns and spans itself.
std::vector<Table> fromWord(std::string_view document, std::string_view styles);

// pandoc's HTML with each table drawn as `tables` says, the n-th table that opens as the n-th of
// them. The HTML stays as it is when the count of tables differs, and a table when its count of
// rows does: nothing is laid over a table it was not read from.
std::string applied(std::string_view html, const std::vector<Table>& tables);

}  // namespace quorvant::tables
