// The vision module's subject finder: GrabCut on a copy no longer than 512 pixels (its colour
// models first settled on one half that size), seeded by a person (the face cascade's face and a
// body box below it), else by the spectral-residual saliency map's strongest region, else by the
// central 80 %, with the border strip as sure background. The mask is cleaned to its main pieces,
// scaled up and feathered.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/saliency.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/vision/Vision.hpp"

namespace quorvant::vision {
bool findFaces(const Gray* picture, std::vector<Face>* out);
}

namespace {

enum Outcome { kFound = 0, kNone = 1, kCancelled = 2 };

// GrabCut's cost grows with the pixel count (and more than that on noisy pictures); at this
// size the edge, scaled back up and feathered, still follows the subject.
constexpr int kLongestSide = 512;
// Its graph cut is slowest while the colour models are rough and most pixels undecided: the
// models and a first cut are settled on a copy this size, a quarter of the pixels, and the
// working copy then takes one round from that cut, which moves only its edge (a second moves
// a handful of pixels).
constexpr int kCoarseSide = 256;
constexpr int kCoarseRounds = 5;
constexpr int kFineRounds = 1;

cv::Rect clipped(const cv::Rect& r, const cv::Size& size) {
    return r & cv::Rect({0, 0}, size);
}

// The faces found, as a person each: the face box and a body box under it, three face widths
// wide and reaching about three face heights below the chin.
std::vector<cv::Rect> personSeeds(const cv::Mat& rgb) {
    cv::Mat gray;
    cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
    quorvant::vision::Gray picture{gray.cols, gray.rows,
                                   std::vector<std::uint8_t>(gray.datastart, gray.dataend)};
    std::vector<quorvant::vision::Face> faces;
    // Without the cascade files the subject is still found, from saliency.
    if (!quorvant::vision::findFaces(&picture, &faces)) return {};
    std::vector<cv::Rect> seeds;
    for (const auto& f : faces) {
        const int w = static_cast<int>(f.width * rgb.cols),
                  h = static_cast<int>(f.height * rgb.rows);
        const int x = static_cast<int>(f.x * rgb.cols);
        const int top = static_cast<int>((1.0 - f.y - f.height) * rgb.rows);
        seeds.push_back(clipped({x, top - h / 5, w, h + h / 5}, rgb.size()));
        seeds.push_back(clipped({x - w, top + h, 3 * w, 3 * h}, rgb.size()));
    }
    return seeds;
}

// The box of the saliency map's largest bright region, grown a little; none when the map has no
// region that stands out (too small, or most of the picture).
std::optional<cv::Rect> salientSeed(const cv::Mat& rgb) {
    cv::Ptr<cv::saliency::StaticSaliencySpectralResidual> finder =
        cv::saliency::StaticSaliencySpectralResidual::create();
    cv::Mat map;
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    if (!finder->computeSaliency(bgr, map) || map.empty()) return std::nullopt;
    cv::Mat bytes;
    cv::normalize(map, bytes, 0, 255, cv::NORM_MINMAX, CV_8U);
    cv::GaussianBlur(bytes, bytes, cv::Size(0, 0), std::max(2.0, rgb.cols / 100.0));
    cv::Mat binary;
    cv::threshold(bytes, binary, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(binary, labels, stats, centroids, 8);
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (best == 0 || stats.at<int>(i, cv::CC_STAT_AREA) > stats.at<int>(best, cv::CC_STAT_AREA))
            best = i;
    if (best == 0) return std::nullopt;
    cv::Rect box(stats.at<int>(best, cv::CC_STAT_LEFT), stats.at<int>(best, cv::CC_STAT_TOP),
                 stats.at<int>(best, cv::CC_STAT_WIDTH), stats.at<int>(best, cv::CC_STAT_HEIGHT));
    const double share = static_cast<double>(box.area()) / (rgb.cols * rgb.rows);
    if (share < 0.01 || share > 0.8) return std::nullopt;
    box -= cv::Point(box.width / 10, box.height / 10);
    box += cv::Size(box.width / 5, box.height / 5);
    return clipped(box, rgb.size());
}

// The foreground's largest piece and any other at least a fifth its size, with the holes that
// do not reach the border filled.
cv::Mat mainPieces(const cv::Mat& foreground) {
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(foreground, labels, stats, centroids, 8);
    int largest = 0;
    for (int i = 1; i < n; ++i) largest = std::max(largest, stats.at<int>(i, cv::CC_STAT_AREA));
    std::vector<std::uint8_t> keep(n, 0);
    for (int i = 1; i < n; ++i) keep[i] = stats.at<int>(i, cv::CC_STAT_AREA) * 5 >= largest;
    cv::Mat kept(foreground.size(), CV_8U);
    for (int y = 0; y < kept.rows; ++y)
        for (int x = 0; x < kept.cols; ++x)
            kept.at<std::uint8_t>(y, x) = keep[labels.at<int>(y, x)] ? 255 : 0;
    cv::Mat background = 255 - kept;
    const int m = cv::connectedComponentsWithStats(background, labels, stats, centroids, 4);
    std::vector<std::uint8_t> hole(m, 0);
    for (int i = 1; i < m; ++i) {
        const int x = stats.at<int>(i, cv::CC_STAT_LEFT), y = stats.at<int>(i, cv::CC_STAT_TOP);
        const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
        hole[i] = x > 0 && y > 0 && x + w < kept.cols && y + h < kept.rows;
    }
    for (int y = 0; y < kept.rows; ++y)
        for (int x = 0; x < kept.cols; ++x)
            if (hole[labels.at<int>(y, x)]) kept.at<std::uint8_t>(y, x) = 255;
    return kept;
}

// How far the colours just inside the mask's edge lie from those just outside it: the
// Bhattacharyya distance of their coarse colour histograms, 0 (alike) to 1 (nothing shared). A
// cut through noise or a plain picture has the same colours on both sides.
double edgeContrast(const cv::Mat& rgb, const cv::Mat& mask) {
    const int reach = std::max(2, std::max(rgb.cols, rgb.rows) / 100);
    const cv::Mat kernel =
        cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * reach + 1, 2 * reach + 1));
    cv::Mat inner, outer;
    cv::erode(mask, inner, kernel);
    cv::dilate(mask, outer, kernel);
    const cv::Mat inside = mask - inner, outside = outer - mask;
    if (cv::countNonZero(inside) == 0 || cv::countNonZero(outside) == 0) return 0;
    const int channels[] = {0, 1, 2};
    const int bins[] = {6, 6, 6};
    const float range[] = {0, 256};
    const float* ranges[] = {range, range, range};
    cv::Mat a, b;
    cv::calcHist(&rgb, 1, channels, inside, a, 3, bins, ranges);
    cv::calcHist(&rgb, 1, channels, outside, b, 3, bins, ranges);
    return cv::compareHist(a, b, cv::HISTCMP_BHATTACHARYYA);
}

// Rounds of GrabCut over `mask` until fewer than a thousandth of the pixels change side, at most
// `rounds`; the colour models are learnt from the mask first when `fresh`, else carried on from
// those given. False when cancelled between two rounds.
bool cut(const cv::Mat& rgb, cv::Mat& mask, cv::Mat& bgdModel, cv::Mat& fgdModel, bool fresh,
         int rounds, int (*cancelled)(void*), void* state) {
    if (fresh) cv::grabCut(rgb, mask, cv::Rect(), bgdModel, fgdModel, 0, cv::GC_INIT_WITH_MASK);
    for (int i = 0; i < rounds; ++i) {
        if (cancelled(state)) return false;
        const cv::Mat before = mask.clone();
        cv::grabCut(rgb, mask, cv::Rect(), bgdModel, fgdModel, 1, cv::GC_EVAL);
        // Sure pixels never change, so any change is a pixel crossing between the probables.
        if (static_cast<std::size_t>(cv::countNonZero(before != mask)) * 1000 < mask.total()) break;
    }
    return true;
}

// Premultiplied RGBA laid over white. Over white is linear in the channels, so it may as well be
// done after shrinking, on the small copy.
cv::Mat overWhite(const cv::Mat& rgba) {
    cv::Mat rgb(rgba.size(), CV_8UC3);
    for (int y = 0; y < rgba.rows; ++y) {
        const std::uint8_t* p = rgba.ptr<std::uint8_t>(y);
        std::uint8_t* q = rgb.ptr<std::uint8_t>(y);
        for (int x = 0; x < rgba.cols; ++x, p += 4, q += 3)
            for (int c = 0; c < 3; ++c) q[c] = cv::saturate_cast<std::uint8_t>(p[c] + 255 - p[3]);
    }
    return rgb;
}

int findSubject(const cv::Mat& full, cv::Mat& out, int (*cancelled)(void*), void* state) {
    const int longest = std::max(full.cols, full.rows);
    cv::Mat shrunk = full;
    if (longest > kLongestSide) {
        const double scale = static_cast<double>(kLongestSide) / longest;
        cv::resize(full, shrunk, cv::Size(), scale, scale, cv::INTER_AREA);
    }
    const cv::Mat rgb = overWhite(shrunk);
    if (rgb.cols < 8 || rgb.rows < 8) return kNone;
    cv::Mat mask(rgb.size(), CV_8U, cv::Scalar(cv::GC_PR_BGD));
    std::vector<cv::Rect> seeds = personSeeds(rgb);
    if (cancelled(state)) return kCancelled;
    if (seeds.empty()) {
        if (std::optional<cv::Rect> salient = salientSeed(rgb)) seeds.push_back(*salient);
    }
    if (seeds.empty())
        seeds.push_back(
            {rgb.cols / 10, rgb.rows / 10, rgb.cols - rgb.cols / 5, rgb.rows - rgb.rows / 5});
    if (cancelled(state)) return kCancelled;
    // The border strip is sure background, except where a person's body is cut by the frame.
    const int strip = std::max(1, std::min(rgb.cols, rgb.rows) / 40);
    mask.rowRange(0, strip).setTo(cv::GC_BGD);
    mask.rowRange(rgb.rows - strip, rgb.rows).setTo(cv::GC_BGD);
    mask.colRange(0, strip).setTo(cv::GC_BGD);
    mask.colRange(rgb.cols - strip, rgb.cols).setTo(cv::GC_BGD);
    for (const cv::Rect& seed : seeds) mask(seed).setTo(cv::GC_PR_FGD);
    // One attempt from the seeded mask, through the coarse copy first or on the working copy
    // alone: kFound with its `foreground`, kNone when nothing stands apart, or kCancelled.
    auto attempt = [&](bool coarseFirst, cv::Mat& foreground) {
        cv::Mat labels = mask.clone(), bgdModel, fgdModel;
        try {
            if (coarseFirst) {
                const double scale =
                    static_cast<double>(kCoarseSide) / std::max(rgb.cols, rgb.rows);
                cv::Mat small, coarse;
                cv::resize(rgb, small, cv::Size(), scale, scale, cv::INTER_AREA);
                cv::resize(labels, coarse, small.size(), 0, 0, cv::INTER_NEAREST);
                if (!cut(small, coarse, bgdModel, fgdModel, true, kCoarseRounds, cancelled, state))
                    return kCancelled;
                // The coarse cut's sides become the working copy's probable ones; what was sure
                // from the start (the border strip) stays as it was drawn at this size.
                cv::Mat grown;
                cv::resize(coarse, grown, rgb.size(), 0, 0, cv::INTER_NEAREST);
                const cv::Mat open = (labels == cv::GC_PR_BGD) | (labels == cv::GC_PR_FGD);
                const cv::Mat inside = (grown == cv::GC_FGD) | (grown == cv::GC_PR_FGD);
                labels.setTo(cv::GC_PR_BGD, open);
                labels.setTo(cv::GC_PR_FGD, open & inside);
            }
            if (!cut(rgb, labels, bgdModel, fgdModel, !coarseFirst,
                     coarseFirst ? kFineRounds : kCoarseRounds, cancelled, state))
                return kCancelled;
        } catch (const cv::Exception&) {
            // Too few distinct colours on one side to model: nothing stands apart.
            return kNone;
        }
        if (cancelled(state)) return kCancelled;
        foreground = mainPieces((labels == cv::GC_FGD) | (labels == cv::GC_PR_FGD));
        const double share = static_cast<double>(cv::countNonZero(foreground)) / foreground.total();
        return share < 0.002 || share > 0.95 || edgeContrast(rgb, foreground) < 0.3 ? kNone
                                                                                    : kFound;
    };
    const bool coarseFirst = std::max(rgb.cols, rgb.rows) > kCoarseSide;
    cv::Mat foreground;
    int outcome = attempt(coarseFirst, foreground);
    // Colour models settled on the coarse copy can miss a subject the working copy shows: the
    // slower way gets the last word.
    if (outcome == kNone && coarseFirst) outcome = attempt(false, foreground);
    if (outcome != kFound) return outcome;
    if (cancelled(state)) return kCancelled;
    cv::Mat scaled;
    if (rgb.size() != full.size()) {
        cv::resize(foreground, scaled, full.size(), 0, 0, cv::INTER_LINEAR);
        cv::threshold(scaled, scaled, 127, 255, cv::THRESH_BINARY);
    } else {
        scaled = foreground;
    }
    cv::GaussianBlur(scaled, out, cv::Size(5, 5), 1.0);
    return kFound;
}

}  // namespace

namespace quorvant::vision {

int findSubjectMask(const std::uint8_t* rgba, int width, int height, std::uint8_t* mask,
                    int (*cancelled)(void*), void* state) {
    const cv::Mat full(height, width, CV_8UC4, const_cast<std::uint8_t*>(rgba));
    cv::Mat out(height, width, CV_8U, mask);
    try {
        return findSubject(full, out, cancelled, state);
    } catch (const cv::Exception&) {
        return kNone;
    }
}

}  // namespace quorvant::vision
