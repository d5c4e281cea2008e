// The state of one annotation editor window: the base image, the committed marks, the tool and
// colour, the gesture in progress, the undo history; and the operations that change the bitmap
// (pixelate, crop, erase), rendering and writing the result.
#pragma once

#include <QDate>
#include <QImage>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/annotate/Mark.hpp"
#include "base/Path.hpp"

namespace quorvant::app::annotate {

// The text field being typed: its top-left corner in image pixels and its text.
struct EditingText {
    QPointF at;
    QString text;
};

class EditorModel : public QObject {
    Q_OBJECT
  public:
    // The history keeps this many states.
    static constexpr std::size_t undoLimit = 60;

    // The toolbar's six colours, in order.
    static const std::array<QColor, 6>& colors();
    // Pixelate's block edge for an image of this size: one 50th of the shorter side, at least 8.
    static double blockSize(QSizeF size);
    // One flag per pixel (index y × width + x) painted by discs of `radius` stamped along the
    // stroke at half-radius spacing.
    static std::vector<bool> eraseMask(int width, int height, const std::vector<QPointF>& points,
                                       double radius);

    // `image` becomes the base (kept as premultiplied ARGB); `source` is the file it came from.
    EditorModel(QImage image, std::optional<Path> source, QObject* parent = nullptr);

    const QImage& base() const { return base_; }
    const std::vector<Mark>& marks() const { return marks_; }
    EditTool tool() const { return tool_; }
    QColor color() const { return color_; }
    const std::optional<Mark>& draft() const { return draft_; }
    const std::optional<QRectF>& dragRect() const { return dragRect_; }
    const std::vector<QPointF>& brush() const { return brush_; }
    const std::optional<EditingText>& editingText() const { return editingText_; }
    bool busy() const { return fills_ > 0; }
    const std::optional<Path>& sourceURL() const { return source_; }
    std::size_t undoDepth() const { return undoStack_.size(); }
    // Changes whenever the base or the committed marks change.
    std::uint64_t revision() const { return revision_; }
    // Whether the base or the marks changed since the picture was opened or last saved, or an
    // erase is still being filled.
    bool unsaved() const { return revision_ != savedRevision_ || fills_ > 0; }
    // What is shown now was written to a file.
    void markSaved();

    void setTool(EditTool tool);
    void setColor(const QColor& color);
    void setDraft(std::optional<Mark> draft);
    void setDragRect(std::optional<QRectF> rect);
    void setBrush(std::vector<QPointF> brush);
    void setEditingText(std::optional<EditingText> editing);
    // Replaces the open field's text; nothing when no field is open.
    void setEditingString(const QString& text);
    // Appends a committed mark; the caller has taken a snapshot first.
    void appendMark(Mark mark);

    QSizeF size() const { return QSizeF(base_.width(), base_.height()); }
    std::int64_t nextCounter() const;

    void snapshot();
    void undo();
    void pixelate(QRectF rect);
    void crop(QRectF rect);
    // Fills the stroke's pixels from their surroundings on a worker; `busy` until it lands.
    void erase(const std::vector<QPointF>& points, double radius);
    // The base with every committed mark drawn on it; null when no image can be made.
    QImage render() const;

    // The name Save proposes: "<source name>-edited.png", or "Screenshot <UTC date>.png".
    QString proposedName(const QDate& utcToday) const;
    // Writes `image` to `to`, as JPEG when the extension starts with "jp", else PNG, through a
    // temporary file beside it that is renamed over it. The reason when it fails (nothing is
    // left behind then).
    static std::optional<QString> write(const QImage& image, const Path& to);
    // The PNG encoding of `image`; empty when it cannot be encoded.
    static QByteArray pngData(const QImage& image);
    // The first image of `file`, upright, as premultiplied ARGB; none when it cannot be read or
    // is larger than the pixel budget.
    static std::optional<QImage> load(const Path& file);

  signals:
    void changed();

  private:
    struct State {
        QImage base;
        std::vector<Mark> marks;
        std::uint64_t serial;
    };
    void setBase(QImage image);
    void fillArrived(std::uint64_t snapshotSerial, qint64 startedFrom, QImage filled);

    QImage base_;
    std::vector<Mark> marks_;
    EditTool tool_ = EditTool::arrow;
    QColor color_;
    std::optional<Mark> draft_;
    std::optional<QRectF> dragRect_;
    std::vector<QPointF> brush_;
    std::optional<EditingText> editingText_;
    int fills_ = 0;
    std::optional<Path> source_;
    std::vector<State> undoStack_;
    std::uint64_t nextSerial_ = 1;
    std::uint64_t revision_ = 0;
    std::uint64_t savedRevision_ = 0;
};

}  // namespace quorvant::app::annotate
