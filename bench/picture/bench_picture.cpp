// The customer's picture on a 12-megapixel phone photo (4032 x 3024 JPEG):
//   store: our decode into a bitmap of at most 2,048 pixels a side and its post into IDImage.db
//          vs  djpeg decoding the same file (full size, and at the half size we store, -scale 1/2)
//   show:  reading the stored record and turning its graphic field into an image
//          vs  QImage decoding the same bitmap from memory
//   memory: the peak resident growth of one store against the decoded bitmap
// Prints the medians of the repetitions and their ratios with the targets (store and show within 2x
// of the reference, peak memory at most twice the decoded bitmap).
#include "catalogue.h"
#include "database.h"
#include "field.h"
#include "picturecodec.h"
#include "table.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const QString root = QDir::tempPath() + QStringLiteral("/bike-bench-picture");
const QString photo = root + QStringLiteral("/photo.jpg");
std::map<std::string, std::vector<double>> runs;
std::unique_ptr<db::Database> database;
std::unique_ptr<db::Table> pictures;
QByteArray storedBitmap; // the BMP file inside the stored field

// A photo-like picture: smooth gradients with fine noise, so the JPEG has a phone photo's size.
void makePhoto()
{
    QDir().mkpath(root);
    QImage image(4032, 3024, QImage::Format_RGB32);
    QRandomGenerator rng(12);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(rng.bounded(24));
            line[x] = qRgb((x / 16 + n) & 255, (y / 12 + n) & 255, ((x + y) / 28 + n) & 255);
        }
    }
    image.save(photo, "JPEG", 92);
}

void record(const char *name, std::chrono::steady_clock::time_point start, benchmark::State &state)
{
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    runs[name].push_back(seconds);
    state.SetIterationTime(seconds);
}

void openDatabase()
{
    const QString folder = root + QStringLiteral("/db");
    QDir(folder).removeRecursively();
    db::catalogue::createDatabaseFolder(folder);
    database = std::make_unique<db::Database>();
    database->setFolder(folder);
    database->open();
    pictures = std::make_unique<db::Table>(database.get());
    pictures->setTableName(QStringLiteral("IDImage.db"));
    pictures->open();
}

// Decoding the file and posting the picture with its path, as a drop does.
void storePhoto()
{
    const QByteArray stored = picture::graphicFromFile(photo);
    if (pictures->isEmpty())
        pictures->append();
    else
        pictures->edit();
    pictures->fieldByName(QStringLiteral("ID"))->setAsInteger(40000);
    pictures->fieldByName(QStringLiteral("PATH"))->setAsString(photo);
    pictures->fieldByName(QStringLiteral("Image"))->setAsBytes(stored);
    pictures->post();
}

void StoreOurs(benchmark::State &state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        storePhoto();
        record("store ours", start, state);
    }
}

void runDjpeg(benchmark::State &state, const char *name, const QStringList &scale)
{
    const QString out = root + QStringLiteral("/djpeg.ppm");
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QProcess::execute(QStringLiteral("djpeg"), scale + QStringList{QStringLiteral("-outfile"), out, photo});
        record(name, start, state);
    }
}

void StoreDjpegFull(benchmark::State &state) { runDjpeg(state, "djpeg full", {}); }
void StoreDjpegHalf(benchmark::State &state) { runDjpeg(state, "djpeg 1/2", {QStringLiteral("-scale"), QStringLiteral("1/2")}); }

void ShowOurs(benchmark::State &state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pictures->refresh();
        const QImage image = picture::fromGraphicField(pictures->fieldByName(QStringLiteral("Image"))->asBytes());
        benchmark::DoNotOptimize(image.constBits());
        record("show ours", start, state);
    }
}

void ShowQImage(benchmark::State &state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const QImage image = QImage::fromData(storedBitmap, "BMP");
        benchmark::DoNotOptimize(image.constBits());
        record("show QImage", start, state);
    }
}

long statusKb(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    }
    return -1;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv); // Qt's image readers
    makePhoto();
    openDatabase();

    // Peak memory of one store, before anything else has grown the process: the peak is reset, so the
    // high-water mark minus the resident size before is what the store needed at its worst.
    {
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = statusKb("VmRSS");
        storePhoto();
        const long peak = statusKb("VmHWM");
        const QByteArray field = pictures->fieldByName(QStringLiteral("Image"))->asBytes();
        storedBitmap = field.mid(8);
        const QImage shown = picture::fromGraphicField(field);
        const double bitmapKb = double(storedBitmap.size()) / 1024;
        const double fullKb = 4032.0 * 3024 * 3 / 1024;
        std::printf("Stored bitmap %dx%d, %.1f MB; JPEG file %.1f MB\n", shown.width(), shown.height(), bitmapKb / 1024,
                    double(QFile(photo).size()) / 1048576);
        std::printf("Peak memory of a store: %.1f MB = %.2f x the stored bitmap, %.2f x the full-size decoded bitmap (target <= 2)\n",
                    double(peak - before) / 1024, double(peak - before) / bitmapKb, double(peak - before) / fullKb);
    }

    benchmark::RegisterBenchmark("Store/ours_decode_and_post", StoreOurs)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Store/djpeg_full", StoreDjpegFull)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Store/djpeg_scale_1_2", StoreDjpegHalf)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Show/ours_read_and_decode", ShowOurs)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Show/qimage_bmp", ShowQImage)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (const auto &[name, seconds] : runs)
        std::printf("median %-12s %8.2f ms over %zu runs\n", name.c_str(), median(seconds) * 1000, seconds.size());
    const double store = median(runs["store ours"]);
    std::printf("Store / djpeg full:  %.3f (target <= 2)\n", store / median(runs["djpeg full"]));
    std::printf("Store / djpeg 1/2:   %.3f\n", store / median(runs["djpeg 1/2"]));
    std::printf("Show / QImage:       %.3f (target <= 2)\n", median(runs["show ours"]) / median(runs["show QImage"]));
    pictures.reset();
    database.reset();
    QDir(root).removeRecursively();
    return 0;
}
