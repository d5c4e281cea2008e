// The XML and SQL formatters on large inputs: a 50 MB XML document pretty-printed beside
// `xmllint --format` on the same file ("vs_peer" is our time divided by xmllint's), and a 10 MB
// SQL script formatted and minified.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "tools/developer/SQLFormatter.hpp"
#include "tools/developer/XMLTool.hpp"

using namespace quorvant;

namespace {

// Owns the temporary file and its directory. The file goes first because rmdir removes only an
// empty directory, and an empty string means that item was not created. Destroying any copy would
// delete the file for the others too, so users take the one static object by reference.
struct XmlFile {
    std::string text;
    std::string path;
    std::string dir;
    ~XmlFile() {
        if (!path.empty()) ::unlink(path.c_str());
        if (!dir.empty()) ::rmdir(dir.c_str());
    }
};

// A catalogue of records, indented by the input's own white space, about 50 MB.
const XmlFile& xmlFile() {
    static const XmlFile file = [] {
        XmlFile out;
        // The fixed seed lets runs of the same build work on the same document.
        std::mt19937 rng(2026);
        out.text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalog>\n";
        // The size is tested before a record is added, so the text ends a little over 50 MiB
        // (52,428,800 bytes), by less than one record plus the closing tag.
        for (std::size_t i = 0; out.text.size() < (50u << 20); ++i) {
            out.text += "    <item id=\"" + std::to_string(i) + "\" kind=\"k" +
                        std::to_string(rng() % 17) + "\">\n        <name>Item &amp; name " +
                        std::to_string(rng()) + "</name>\n        <price currency=\"EUR\">" +
                        std::to_string(rng() % 10000) + ".99</price>\n        <!-- note " +
                        std::to_string(i) +
                        " -->\n        <tags><tag>a</tag> <tag>b</tag></tags>\n"
                        "    </item>\n";
        }
        out.text += "</catalog>\n";
        const char* tmp = std::getenv("TMPDIR");
        std::string dir = std::string(tmp ? tmp : "/tmp") + "/quorvant-bench-XXXXXX";
        // mkdtemp overwrites the six X characters in place, so dir holds the real name afterwards.
        // If it fails, path stays empty and the comparison is skipped, while the formatter still
        // has its text.
        if (mkdtemp(dir.data())) {
            out.dir = dir;
            out.path = dir + "/catalog.xml";
            // The unnamed stream is closed at the end of this statement, so the file is written
            // out before xmllint opens it.
            std::ofstream(out.path, std::ios::binary) << out.text;
        }
        return out;
    }();
    return file;
}

// Times xmllint once and keeps the answer for later calls. The figure includes starting the shell
// and the process and reading the file, which our own time does not. A result of 0 means no
// figure: there was no file, or the command failed.
double xmllintSeconds() {
    static const double seconds = [] {
        const XmlFile& f = xmlFile();
        if (f.path.empty()) return 0.0;
        auto start = std::chrono::steady_clock::now();
        // The single quotes keep a temporary path with spaces together as one argument.
        int rc = std::system(("xmllint --format '" + f.path + "' > /dev/null").c_str());
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return rc == 0 ? s : 0.0;
    }();
    return seconds;
}

void BM_XmlFormat50MB(benchmark::State& state) {
    XMLTool tool;
    const XmlFile& f = xmlFile();
    double ours = 0;
    for (auto _ : state) {
        // The passes are also timed by hand because the ratio needs our mean in seconds inside
        // this function.
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(tool.run(f.text, "format"));
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ours /= static_cast<double>(state.iterations());
    // Called after the loop, so the child process is not counted in the benchmark's own time.
    double theirs = xmllintSeconds();
    state.counters["peer_s"] = theirs;
    // Below 1 means we are faster: 0.6 s against 1.2 s gives 0.5. A 0 means there was no peer time
    // to divide by.
    state.counters["vs_peer"] = theirs > 0 ? ours / theirs : 0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.text.size()));
}
BENCHMARK(BM_XmlFormat50MB)->Unit(benchmark::kMillisecond)->Iterations(2);

const std::string& sqlScript() {
    static const std::string script = [] {
        std::string out;
        std::mt19937 rng(7);
        for (std::size_t i = 0; out.size() < (10u << 20); ++i) {
            // Drawn once and used in both statements below, so one number is taken from the
            // generator per round.
            std::string n = std::to_string(rng() % 1000);
            // The comma inside 'a%, b' belongs to a string and is not a separator, and the
            // bracketed select adds a nested query. The formatter has to tell these apart from the
            // outer clauses.
            out +=
                "select u.id, u.name, count(o.id) as orders from users u left join orders o on "
                "o.user_id = u.id where u.age > " +
                n +
                " and u.name like 'a%, b' or u.id in "
                "(select id from vip where since > '2020-01-01') group by u.id, u.name order by "
                "orders desc limit 10;\ninsert into log (k, v) values ('q" +
                n + "', \"x\");\n";
        }
        return out;
    }();
    return script;
}

void BM_SqlFormat10MB(benchmark::State& state) {
    SQLFormatter tool;
    const std::string& script = sqlScript();
    for (auto _ : state) benchmark::DoNotOptimize(tool.run(script, "format"));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size()));
}
BENCHMARK(BM_SqlFormat10MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SqlMinify10MB(benchmark::State& state) {
    SQLFormatter tool;
    // The same text as in the format benchmark, fetched before the loop, so the two throughput
    // figures can be compared.
    const std::string& script = sqlScript();
    for (auto _ : state) benchmark::DoNotOptimize(tool.run(script, "minify"));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size()));
}
BENCHMARK(BM_SqlMinify10MB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
