// The vision module: OpenCV's frontal-face cascade (with the eye cascade for the roll) and a
// Canny edge map searched by the probabilistic Hough transform for the horizon. A module of its
// own, so OpenCV loads only when a picture is analysed for faces or the horizon.
#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>

#include "platform/vision/Vision.hpp"

namespace {

using quorvant::vision::Face;
using quorvant::vision::Gray;

// Detection works on a picture no longer than this on its longer side: faces and the horizon
// are found as well, and a large photo costs no more than a small one.
constexpr int kLongestSide = 1600;

const char* const kCascadeFolders[] = {"/usr/share/opencv4/haarcascades",
                                       "/usr/share/opencv/haarcascades"};

std::string cascade(const char* name) {
    for (const char* folder : kCascadeFolders) {
        std::filesystem::path p = std::filesystem::path(folder) / name;
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) return p.string();
    }
    return {};
}

void quiet() {
    static std::once_flag once;
    std::call_once(once,
                   [] { cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT); });
}

// The picture, shrunk to the working size; `scale` is how much smaller it became.
cv::Mat working(const Gray& picture, double& scale) {
    cv::Mat full(picture.height, picture.width, CV_8UC1,
                 const_cast<std::uint8_t*>(picture.pixels.data()));
    const int longest = std::max(picture.width, picture.height);
    scale = 1;
    if (longest <= kLongestSide) return full.clone();
    scale = static_cast<double>(kLongestSide) / longest;
    cv::Mat small;
    cv::resize(full, small, cv::Size(), scale, scale, cv::INTER_AREA);
    return small;
}

}  // namespace

namespace quorvant::vision {

bool findFaces(const Gray* picture, std::vector<Face>* out) {
    quiet();
    const std::string facePath = cascade("haarcascade_frontalface_default.xml");
    const std::string eyePath = cascade("haarcascade_eye.xml");
    cv::CascadeClassifier faceModel, eyeModel;
    if (facePath.empty() || !faceModel.load(facePath)) return false;
    const bool eyes = !eyePath.empty() && eyeModel.load(eyePath);
    double scale = 1;
    cv::Mat gray = working(*picture, scale);
    cv::equalizeHist(gray, gray);
    const int side = std::max(24, std::min(gray.cols, gray.rows) / 20);
    std::vector<cv::Rect> found;
    faceModel.detectMultiScale(gray, found, 1.1, 5, 0, cv::Size(side, side));
    std::sort(found.begin(), found.end(),
              [](const cv::Rect& a, const cv::Rect& b) { return a.area() > b.area(); });
    const double w = gray.cols, h = gray.rows;
    for (const cv::Rect& r : found) {
        Face face;
        face.x = r.x / w;
        face.width = r.width / w;
        face.y = 1.0 - (r.y + r.height) / h;
        face.height = r.height / h;
        if (eyes) {
            // Eyes sit in the upper part of the face box.
            cv::Rect upper(r.x, r.y, r.width, r.height * 6 / 10);
            std::vector<cv::Rect> pair;
            eyeModel.detectMultiScale(
                gray(upper), pair, 1.1, 5, 0,
                cv::Size(std::max(r.width / 10, 8), std::max(r.width / 10, 8)));
            if (pair.size() >= 2) {
                std::sort(pair.begin(), pair.end(),
                          [](const cv::Rect& a, const cv::Rect& b) { return a.area() > b.area(); });
                cv::Rect a = pair[0], b = pair[1];
                if (a.x > b.x) std::swap(a, b);
                const double ax = a.x + a.width / 2.0, ay = a.y + a.height / 2.0;
                const double bx = b.x + b.width / 2.0, by = b.y + b.height / 2.0;
                // Rows grow downward: a right eye higher than the left is a positive roll.
                if (bx - ax > 0) face.roll = std::atan2(ay - by, bx - ax);
            }
        }
        out->push_back(face);
    }
    return true;
}

bool findHorizon(const Gray* picture, double* angle) {
    quiet();
    double scale = 1;
    cv::Mat gray = working(*picture, scale);
    cv::GaussianBlur(gray, gray, cv::Size(5, 5), 0);
    cv::Mat edges;
    cv::Canny(gray, edges, 50, 150);
    std::vector<cv::Vec4i> lines;
    const int shortest = std::max(10, std::max(gray.cols, gray.rows) / 5);
    cv::HoughLinesP(edges, lines, 1, CV_PI / 720, std::max(20, shortest / 2), shortest, 5);
    double bestLength = 0;
    bool found = false;
    for (const cv::Vec4i& l : lines) {
        double dx = l[2] - l[0], dy = l[1] - l[3];  // y upward
        if (dx < 0) {
            dx = -dx;
            dy = -dy;
        }
        const double a = std::atan2(dy, dx);
        if (std::abs(a) > CV_PI / 4) continue;
        const double length = std::hypot(dx, dy);
        if (length > bestLength) {
            bestLength = length;
            *angle = a;
            found = true;
        }
    }
    return found;
}

}  // namespace quorvant::vision
