/*
 * Joins a message's fields into one escaped line and splits it back, and cuts a growing buffer
 * into such lines. Line ends inside fields are escaped, so takeLines can split before fields
 * unescapes.
 */
#include "app/windows/WindowWire.hpp"

namespace quorvant::app::wire {

QByteArray line(const QList<QByteArray>& fields) {
    QByteArray out;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) out += '\t';
        for (const char c : fields[i]) {
            switch (c) {
                case '\\':
                    out += "\\\\";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                default:
                    out += c;
            }
        }
    }
    out += '\n';
    return out;
}

QList<QByteArray> fields(const QByteArray& line) {
    // One empty field to begin with keeps out.back() valid, and makes an empty line one empty
    // field, not none.
    QList<QByteArray> out{QByteArray()};
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            out.append(QByteArray());
        } else if (c == '\\' && i + 1 < line.size()) {
            // Taking both bytes at once keeps an escaped backslash followed by t from reading as a
            // tab.
            const char next = line[++i];
            out.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next;
        } else {
            out.back() += c;
        }
    }
    return out;
}

QList<QByteArray> takeLines(QByteArray& buffer) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype end; (end = buffer.indexOf('\n', start)) >= 0; start = end + 1)
        lines.append(buffer.mid(start, end - start));
    // One removal after the loop; with no line end found, start is 0 and nothing goes.
    buffer.remove(0, start);
    return lines;
}

}  // namespace quorvant::app::wire
