// Benchmark of the program's real paths, from the click to the finished file.
//
//   bench_paths [--lines N] [--folder DIR] [--runs R] [--steps open,trial-balance,...]
//
// Generates a company of N journal lines (1,000,000 by default; see
// bench_program_company.h) and the same postings as a ledger-cli journal beside it,
// then times each path as the user's click runs it: the main window made
// offscreen on the company, the menu item chosen, the panel's button
// pressed, the dialogs answered.  Each step runs in a child process of its
// own (this program again, with --step), so that its peak memory is the
// child's peak resident set (getrusage of the child, taken by wait4) and
// no step profits from what another built:
//
//   open            the window shown until the company's tables are open
//   trial-balance   menu "Főkönyvi kivonat", the whole year, all accounts, to PDF
//   ledger-card     menu "Főkönyvi számla", the whole year, all accounts, to PDF
//   journal-list    menu "Napló", every posting, to PDF
//   vat-table       menu "ÁFA tábla", the whole year's payable VAT, to PDF
//   current-account menu "Szállító/vevő lista", every supplier, the whole year, to PDF
//   vat-return      menu "ÁFA bevallás", the whole year, afa.xml written
//   posting         menu "Könyvelés", two supplier invoices recorded with "Rögzít"
//   menus           every top-level menu opened once the journal's tags are built
//
// Every time is printed with its ratio to a plain read(2) of sz_tavir.dbf in
// the same run (warm cache), and the median of R rounds (1 by default) with
// the least and the most of them; --steps runs only the steps named.  When
// `ledger` is found on the PATH, `ledger bal`, `ledger reg`, `ledger print`
// and `ledger reg` of the accounts the VAT table and the supplier list show
// are timed on the same postings the same way, each right after the step it
// is compared with in every round (A B A B, so that a change of the
// machine's load falls on both), and compared with the whole processes of
// the program's steps (start, window, opening, click, PDF, exit); without
// it the comparisons are skipped, and said to be.  The load average is
// printed with the figures.  A list's PDF is counted by the parent after the child ended, so
// that its reading is no part of the child's memory.  With --folder DIR the company is written
// there and kept; a DIR that already holds a company written by this
// benchmark is used again as it is.  The posting step's lines are cut off
// the journal again after each run, so every run sees the same books.

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "bench_common.h"
#include "bench_program_company.h"
#include "platform/dialogs.h"
#include "platform/qt_texts.h"
#include "platform/registry.h"
#include "reports/report_frame.h"
#include "reports/vat_return_file.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "workspace/table_component.h"
#include "reports/vat_return.h"
#include "tavira1.h"

extern char** environ;

namespace fs = std::filesystem;
namespace layout = tables::layout;
using Clock = std::chrono::steady_clock;
using bench::secondsSince;

namespace {

constexpr const char* kLedgerFile = "bench.ledger";

// ---------------------------------------------------------------- the child: one step

// What a step reports to the parent: "figure NAME SECONDS" and "note TEXT"
// lines on its standard output.
void figure(const char* name, double seconds) {
    std::printf("figure %s %.6f\n", name, seconds);
    std::fflush(stdout);
}
void note(const std::string& text) {
    std::printf("note %s\n", text.c_str());
    std::fflush(stdout);
}

// The pages of a PDF: its page objects counted, read in pieces.
long pdfPages(const fs::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return -1;
    static constexpr std::string_view kPage = "/Type /Page";
    std::string window;
    std::vector<char> piece(1 << 20);
    long pages = 0;
    size_t got = 0;
    while ((got = std::fread(piece.data(), 1, piece.size(), f)) > 0) {
        // What is left of the last piece, then this one.
        window.append(piece.data(), got);
        size_t at = 0, keep = window.size() > kPage.size() ? window.size() - kPage.size() : 0;
        for (at = window.find(kPage); at != std::string::npos && at < keep; at = window.find(kPage, at + 1))
            if (window[at + kPage.size()] != 's') ++pages;
        window.erase(0, keep);
    }
    if (window.size() == kPage.size() && window == kPage) ++pages;
    std::fclose(f);
    return pages;
}

// The user's settings the steps run with, in the configuration folder
// (XDG_CONFIG_HOME): the short date format the program asks for, and the
// form program's import launcher (one that is there, started by nobody).
// Written only where they differ: the parent writes them once into a
// folder of its own, which every step inherits, so that no step's time
// includes a write the user's own start would not make.
void settleConfiguration() {
    namespace registry = platform::registry;
    auto set = [](const QString& key, const QString& value, const QString& to) {
        if (registry::read(key, value) != to) registry::write(key, value, to);
    };
    set(registry::kInternational, registry::kShortDate, QStringLiteral("yyyy.MM.dd."));
    set(vat_return::kLauncherKey, vat_return::kLauncherValue, QStringLiteral("/bin/true"));
}

class Step {
public:
    explicit Step(const fs::path& company) : company_(company) {
        if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME")) {  // a step run on its own
            config_ = std::make_unique<QTemporaryDir>();
            qputenv("XDG_CONFIG_HOME", config_->path().toUtf8());
        }
        settleConfiguration();
        platform::dialogs::setAnswerer([this](const platform::dialogs::Request& r) {
            asked_ << r.text;
            std::fprintf(stderr, "dialog: %s\n", r.text.toUtf8().constData());
            return r.buttons.isEmpty() ? QString() : r.buttons.first();
        });
        reports::setViewerStarter([this](const reports::ViewerStart& s) {
            viewed_ << s.arguments.value(s.arguments.size() - 1);
            return true;
        });
    }

    // The window shown and activated: the company's tables opened.
    void open() {
        const auto start = Clock::now();
        w_ = std::make_unique<TForm2>(QString::fromStdString(company_.string()));
        w_->show();
        while (w_->data_folder.isEmpty() || !w_->Table1.isOpen()) {
            QCoreApplication::processEvents();
            if (secondsSince(start) > 120)
                fail("the company did not open (mode \"" + w_->mode.toStdString() + "\", folder \"" +
                     w_->data_folder.toStdString() + "\")");
        }
        figure("open", secondsSince(start));
        w_->pdf_viewer = QStringLiteral("/bin/true");
        w_->vatReturnPanel().vat_import_starter = [](const QString&, const QStringList&) { return true; };
    }

    TForm2& w() { return *w_; }

    // A menu item chosen as the user does: its top-level menu opened, then the item.
    double choose(const char* top, const char* item) {
        const auto start = Clock::now();
        auto* menu = w_->menuBar()->findChild<QMenu*>(QString::fromUtf8(top));
        if (!menu) fail(std::string("no menu ") + top);
        emit menu->aboutToShow();
        auto* action = w_->findChild<QAction*>(QString::fromUtf8(item));
        if (!action) fail(std::string("no menu item ") + item);
        action->trigger();
        QCoreApplication::processEvents();
        return secondsSince(start);
    }

    double click(const char* button) {
        auto* b = w_->findChild<QPushButton*>(QString::fromUtf8(button));
        if (!b) fail(std::string("no button ") + button);
        const auto start = Clock::now();
        b->click();
        QCoreApplication::processEvents();
        return secondsSince(start);
    }

    template <typename T>
    T* widget(const char* name) {
        auto* x = w_->findChild<T*>(QString::fromUtf8(name));
        if (!x) fail(std::string("no widget ") + name);
        return x;
    }

    // The PDF the last list made, handed to the parent, which counts its
    // pages after this process ended and removes it.
    void lastPdf(const char* what) {
        if (viewed_.isEmpty()) fail(std::string(what) + ": no PDF was made");
        std::printf("pdf %s\n", viewed_.takeLast().toUtf8().constData());
        std::fflush(stdout);
    }

    // No dialog was shown since the last call.
    void noDialogs(const char* what) {
        if (!asked_.isEmpty()) fail(std::string(what) + ": the program said \"" + asked_.join(" / ").toStdString() + "\"");
    }

    [[noreturn]] static void fail(const std::string& why) {
        note("FAILED " + why);
        std::fflush(stdout);
        std::_Exit(1);
    }

    QStringList asked_;

private:
    fs::path company_;
    std::unique_ptr<QTemporaryDir> config_;
    QStringList viewed_;
    std::unique_ptr<TForm2> w_;
};

// The month and account windows of the trial balance and ledger card: the
// whole year, every account.
void wholeYearAllAccounts(Step& s) {
    s.widget<QComboBox>("ComboBox9")->setCurrentIndex(0);
    s.widget<QComboBox>("ComboBox10")->setCurrentIndex(11);
    s.widget<QComboBox>("DBLookupCombo3")->setEditText(QString());
    s.widget<QComboBox>("DBLookupCombo5")->setEditText(QString());
    s.widget<QCheckBox>("CheckBox3")->setChecked(false);
}

// A supplier invoice of one item with 27 % VAT, typed into the posting screen.
void typeInvoice(Step& s, int number) {
    s.widget<QLineEdit>("Edit1")->setText(QStringLiteral("BENCH-%1").arg(number));
    s.widget<QComboBox>("DBLookupCombo1")->setEditText(QString::fromUtf8(bench::company::kSuppliers));
    s.widget<QPushButton>("Button42")->setText(QStringLiteral("Követel"));
    auto* type = s.widget<QComboBox>("ComboBox3");
    type->setCurrentIndex(0);
    emit type->activated(0);
    s.widget<QComboBox>("DBLookupCombo2")->setEditText(QStringLiteral("5211"));
    s.widget<QLineEdit>("Edit4")->setText(QStringLiteral("1270"));
    s.widget<QLineEdit>("Edit3")->setText(QStringLiteral("1270"));
}

// The time of the journal file's last write (every write stamps it with the
// present time), on the realtime clock.
double journalWrittenAt(const fs::path& journal) {
    struct stat st{};
    if (::stat(journal.c_str(), &st) != 0) return 0;
    return static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
}
double realtimeNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

int runStep(const std::string& step, const fs::path& company, int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavira"));
    platform::installHungarianQtTexts();  // as the program starts (main.cpp)
    useHungarianNameOrder();
    Step s(company);
    s.open();
    s.asked_.clear();
    const tables::TagWork before = tables::tagWork();
    if (step == "open") {
    } else if (step == "trial-balance" || step == "ledger-card") {
        const bool card = step == "ledger-card";
        figure("menu", s.choose("listk1", card ? "Fknyvikarton1" : "Fknyvikivonat1"));
        wholeYearAllAccounts(s);
        figure("click", s.click("Button19"));
        s.noDialogs(step.c_str());
        s.lastPdf(step.c_str());
    } else if (step == "journal-list") {
        figure("menu", s.choose("listk1", "Napl1"));
        s.widget<QCheckBox>("CheckBox5")->setChecked(false);
        figure("click", s.click("Button20"));
        s.noDialogs(step.c_str());
        s.lastPdf(step.c_str());
    } else if (step == "vat-table") {
        figure("menu", s.choose("listk1", "FAtbla1"));
        s.widget<QComboBox>("ComboBox2")->setCurrentText(QStringLiteral("1"));
        s.widget<QComboBox>("ComboBox4")->setCurrentText(QStringLiteral("12"));
        figure("click", s.click("Button23"));
        s.noDialogs(step.c_str());
        s.lastPdf(step.c_str());
    } else if (step == "current-account") {
        figure("menu", s.choose("listk1", "Szlltvevlista1"));
        s.widget<QCheckBox>("CheckBox8")->setChecked(true);  // every partner
        s.widget<QDateEdit>("DateTimePicker7")->setDate(QDate(bench::company::kYear, 1, 1));
        s.widget<QDateEdit>("DateTimePicker8")->setDate(QDate(bench::company::kYear, 12, 31));
        figure("click", s.click("Button21"));
        s.noDialogs(step.c_str());
        s.lastPdf(step.c_str());
    } else if (step == "vat-return") {
        figure("menu", s.choose("listk1", "FAbevalls1"));
        s.widget<QComboBox>("ComboBox12")->setCurrentIndex(2);  // "E - Éves"
        const fs::path xml = company / "afa.xml";
        fs::remove(xml);
        figure("click", s.click("Button39"));
        s.noDialogs(step.c_str());
        if (!fs::exists(xml)) Step::fail("no afa.xml was written");
        note("vat-return: afa.xml of " + std::to_string(fs::file_size(xml)) + " bytes");
        fs::remove(xml);
    } else if (step == "posting") {
        figure("menu", s.choose("Adatrgz1", "Knyvels1"));
        const fs::path journal = company / std::string(layout::kJournal);
        for (int n = 1; n <= 2; ++n) {
            typeInvoice(s, n);
            const uint64_t size = fs::file_size(journal);
            const double click = s.click("Button1");
            const double ready = realtimeNow();
            s.noDialogs(step.c_str());
            if (fs::file_size(journal) <= size) Step::fail("the posting was not written");
            if (s.w().mode != modes::kPosting) Step::fail("the posting screen is not ready for the next posting");
            figure(n == 1 ? "click" : "click2", click);
            figure(n == 1 ? "after-write" : "after-write2", ready - journalWrittenAt(journal));
        }
    } else if (step == "menus") {
        // Every tag of the journal built, as after a list that used them.
        for (const tables::TagDef& tag : layout::journalTags()) {
            s.w().Table1.setTag(tag.name);
            s.w().Table1.first();
        }
        s.w().Table1.setTag({});
        const tables::TagWork built = tables::tagWork();
        double slowest = 0;
        for (QAction* top : s.w().menuBar()->actions()) {
            QMenu* m = top->menu();
            if (!m) continue;
            const auto start = Clock::now();
            emit m->aboutToShow();
            QCoreApplication::processEvents();
            slowest = std::max(slowest, secondsSince(start));
        }
        figure("click", slowest);
        note("menus: " + std::to_string(tables::tagWork().builds - built.builds) + " tags built by opening the menus");
    } else {
        Step::fail("unknown step " + step);
    }
    note(step + ": " + std::to_string(tables::tagWork().builds - before.builds) + " tag builds after the opening");
    // Ended without closing the window: its close would run the exit's backup.
    std::fflush(stdout);
    std::_Exit(0);
}

// ---------------------------------------------------------------- the parent

struct ChildRun {
    bool ok = false;
    double seconds = 0;      // wall time of the whole child
    double peakMb = 0;       // its peak resident set
    double anonymousMb = 0;  // its peak anonymous resident memory, sampled
    std::map<std::string, double> figures;
    std::vector<std::string> notes;
    std::vector<std::string> pdfs;  // the PDFs it made
};

// A process's anonymous resident memory (RssAnon of /proc/PID/status) in MB:
// its heap and stacks, without the pages of mapped files, which the page
// cache holds anyway.
double anonymousMb(pid_t pid) {
    const std::string status = "/proc/" + std::to_string(pid) + "/status";
    std::FILE* f = std::fopen(status.c_str(), "r");
    if (!f) return 0;
    char line[256];
    double kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "RssAnon: %lf kB", &kb) == 1) break;
    std::fclose(f);
    return kb / 1024.0;
}

// Runs argv as a child, sampling its anonymous memory every 2 ms until it
// ends; its standard output read when keepOutput, else thrown away.
ChildRun runChild(const std::vector<std::string>& args, bool keepOutput) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::FILE* out = keepOutput ? std::tmpfile() : nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out)
        posix_spawn_file_actions_adddup2(&actions, ::fileno(out), STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ChildRun run;
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        if (out) std::fclose(out);
        return run;
    }
    int status = 0;
    rusage usage{};
    pid_t ended = 0;
    while ((ended = ::wait4(pid, &status, WNOHANG, &usage)) == 0) {
        run.anonymousMb = std::max(run.anonymousMb, anonymousMb(pid));
        ::usleep(2000);
    }
    run.seconds = secondsSince(start);
    run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.ok = ended == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!out) return run;
    std::rewind(out);
    char line[1024];
    while (std::fgets(line, sizeof line, out)) {
        std::string text = line;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        char name[64];
        double value = 0;
        if (std::sscanf(text.c_str(), "figure %63s %lf", name, &value) == 2)
            run.figures[name] = value;
        else if (text.rfind("note ", 0) == 0)
            run.notes.push_back(text.substr(5));
        else if (text.rfind("pdf ", 0) == 0)
            run.pdfs.push_back(text.substr(4));
    }
    std::fclose(out);
    return run;
}

// The program on the PATH, or empty.
std::string onPath(const char* program) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string dirs = path;
    size_t at = 0;
    while (at <= dirs.size()) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        const fs::path candidate = fs::path(dirs.substr(at, end - at)) / program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        at = end + 1;
    }
    return {};
}

// The journal's bytes before the posting step, to cut its postings off again.
struct JournalEnd {
    fs::path dbf, dbt;
    uintmax_t dbfSize = 0, dbtSize = 0;
    char header[32] = {};
    bool take(const fs::path& folder) {
        dbf = folder / std::string(layout::kJournal);
        dbt = fs::path(dbf).replace_extension(".dbt");
        std::error_code ec;
        dbfSize = fs::file_size(dbf, ec);
        if (ec) return false;
        dbtSize = fs::exists(dbt) ? fs::file_size(dbt) : 0;
        std::FILE* f = std::fopen(dbf.c_str(), "rb");
        if (!f) return false;
        const bool read = std::fread(header, 1, sizeof header, f) == sizeof header;
        std::fclose(f);
        return read;
    }
    void restore() const {
        fs::resize_file(dbf, dbfSize);
        if (dbtSize) fs::resize_file(dbt, dbtSize);
        int fd = ::open(dbf.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return;
        if (::pwrite(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
            std::fprintf(stderr, "the journal's header could not be put back\n");
        ::close(fd);
    }
};

struct Row {
    std::string label;
    std::vector<double> seconds;
    std::vector<double> peaks;      // MB; empty: not measured for this row
    std::vector<double> anonymous;  // MB
};

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], "--step") == 0 && std::strcmp(argv[3], "--company") == 0)
        return runStep(argv[2], argv[4], 1, argv);

    const std::vector<std::string> allSteps = {"open",      "trial-balance", "ledger-card", "journal-list", "vat-table",
                                               "current-account", "vat-return", "posting", "menus"};
    uint64_t lines = 1000000;
    uint64_t runs = 1;
    std::vector<std::string> steps = allSteps;
    std::optional<fs::path> folderArg;
    std::vector<char*> rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc && bench::wholeArgument(argv[i + 1], runs) && runs > 0) {
            ++i;
        } else if (std::strcmp(argv[i], "--steps") == 0 && i + 1 < argc) {
            steps.clear();
            std::string list = argv[++i];
            for (size_t at = 0; at <= list.size();) {
                size_t end = list.find(',', at);
                if (end == std::string::npos) end = list.size();
                const std::string step = list.substr(at, end - at);
                if (std::find(allSteps.begin(), allSteps.end(), step) == allSteps.end()) {
                    std::fprintf(stderr, "unknown step \"%s\"\n", step.c_str());
                    return 2;
                }
                steps.push_back(step);
                at = end + 1;
            }
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (!bench::linesAndFolder(static_cast<int>(rest.size()), rest.data(), lines, folderArg)) {
        std::fprintf(stderr, "       (and --runs R, --steps open,trial-balance,...)\n");
        return 2;
    }
    auto chosen = [&](const char* step) { return std::find(steps.begin(), steps.end(), step) != steps.end(); };
    bench::OwnedFolder folder;
    const bool reuse = folderArg && fs::exists(*folderArg / kLedgerFile) &&
                       tables::resolvePath(*folderArg / std::string(layout::kJournal));
    if (reuse) {
        folder.path = *folderArg;
        std::printf("bench_paths: the company in %s used again\n", folder.path.c_str());
    } else {
        if (!bench::companyFolder(folder, folderArg, "tavira-bench-paths")) return 2;
        const auto start = Clock::now();
        bench::company::write(folder.path, lines, folder.path / kLedgerFile);
        std::printf("bench_paths: %llu journal lines written in %.1f s (%s)\n", static_cast<unsigned long long>(lines),
                    secondsSince(start), folder.path.c_str());
    }
    // The version file of an installed program folder, which the company
    // folder is here: without it the opening takes the data for older than
    // 2.08 and looks for the old VAT placeholder in every line.
    if (!fs::exists(folder.path / "tavira.ver")) {
        std::FILE* ver = std::fopen((folder.path / "tavira.ver").c_str(), "w");
        if (ver) {
            std::fputs(TAVIRA_BENCH_VERSION "\r\n", ver);
            std::fclose(ver);
        }
    }
    const fs::path journal = folder.path / std::string(layout::kJournal);
    const fs::path ledgerFile = folder.path / kLedgerFile;
    std::printf("journal %.0f MB, ledger journal %.0f MB\n", fs::file_size(journal) / 1e6, fs::file_size(ledgerFile) / 1e6);
    const std::string self = fs::canonical("/proc/self/exe").string();

    // ledger-cli on the same postings: the peers of the trial balance (bal),
    // the journal list (print, reg), the ledger card (reg), the VAT table
    // (reg of the payable VAT account) and the supplier list (reg of the
    // suppliers' account).  Each runs right after the first chosen step it
    // is compared with, in every round: the two sides of a comparison run
    // beside each other (A B A B), so that a change of the machine's load
    // falls on both.
    const std::string ledger = onPath("ledger");
    struct Peer {
        const char* label;
        std::vector<std::string> arguments;
        std::vector<const char*> comparedWith;
        std::vector<ChildRun> runs;
        double seconds = 0;
    };
    std::vector<Peer> peers = {
        {"ledger bal", {"bal"}, {"trial-balance"}, {}},
        {"ledger reg", {"reg"}, {"journal-list", "ledger-card"}, {}},
        {"ledger print", {"print"}, {"journal-list"}, {}},
        {"ledger reg ^467 (payable VAT)", {"reg", std::string("^") + bench::company::kPayable}, {"vat-table"}, {}},
        {"ledger reg ^454 (suppliers)", {"reg", std::string("^") + bench::company::kSuppliers}, {"current-account"}, {}}};
    auto peerRunsAfter = [&](const std::string& step) {
        std::vector<Peer*> after;
        for (Peer& peer : peers)
            for (const char* with : peer.comparedWith)
                if (chosen(with)) {
                    if (with == step) after.push_back(&peer);
                    break;
                }
        return after;
    };
    if (ledger.empty())
        std::printf("ledger (ledger-cli) is not on the PATH: its runs are skipped (Debian: apt-get install ledger)\n");

    QTemporaryDir configuration;
    qputenv("XDG_CONFIG_HOME", configuration.path().toUtf8());
    settleConfiguration();
    const double loadBefore = bench::loadAverage();
    // The first opening may bring the tables up to date; it is not timed.
    if (!runChild({self, "--step", "open", "--company", folder.path.string()}, true).ok) {
        std::fprintf(stderr, "the company could not be opened\n");
        return 1;
    }
    std::vector<double> plainReads;
    for (int i = 0; i < 5; ++i) plainReads.push_back(bench::plainRead(journal));
    std::map<std::string, std::vector<ChildRun>> results;
    JournalEnd end;
    if (!end.take(folder.path)) return 1;
    for (uint64_t run = 0; run < runs; ++run) {
        for (const std::string& step : steps) {
            ChildRun r = runChild({self, "--step", step, "--company", folder.path.string()}, true);
            if (step == "posting") end.restore();
            for (const std::string& pdf : r.pdfs) {
                std::error_code ec;
                const auto size = fs::file_size(pdf, ec);
                r.notes.push_back(step + ": " + std::to_string(pdfPages(pdf)) + " pages, " +
                                  std::to_string(ec ? 0 : size / 1000000) + " MB of PDF");
                fs::remove(pdf, ec);
            }
            for (const std::string& n : r.notes)
                if (run == 0 || n.rfind("FAILED", 0) == 0) std::printf("  %s\n", n.c_str());
            if (!r.ok) std::printf("  step %s failed\n", step.c_str());
            results[step].push_back(std::move(r));
            plainReads.push_back(bench::plainRead(journal));
            if (ledger.empty()) continue;
            for (Peer* peer : peerRunsAfter(step)) {
                std::vector<std::string> args = {ledger, "-f", ledgerFile.string()};
                args.insert(args.end(), peer->arguments.begin(), peer->arguments.end());
                ChildRun l = runChild(args, false);
                if (!l.ok) std::printf("  %s failed\n", peer->label);
                peer->runs.push_back(std::move(l));
                plainReads.push_back(bench::plainRead(journal));
            }
        }
    }
    const double loadAfter = bench::loadAverage();
    const double plain = bench::Runs{plainReads}.median();

    auto figures = [&](const char* step, const char* name) {
        std::vector<double> v;
        for (const ChildRun& r : results[step])
            if (r.ok && r.figures.count(name)) v.push_back(r.figures.at(name));
        return v;
    };
    auto memory = [&](const char* step, double ChildRun::*which) {
        std::vector<double> v;
        for (const ChildRun& r : results[step])
            if (r.ok) v.push_back(r.*which);
        return v;
    };
    auto sum = [](std::vector<double> a, const std::vector<double>& b) {
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) a[i] += b[i];
        return a;
    };
    std::vector<Row> rows = {
        {"plain read of sz_tavir.dbf", plainReads, {}, {}},
        {"opening the company", figures("open", "open"), memory("open", &ChildRun::peakMb), memory("open", &ChildRun::anonymousMb)},
        {"trial balance: menu", figures("trial-balance", "menu"), {}, {}},
        {"trial balance: click to PDF", figures("trial-balance", "click"), {}, {}},
        {"opening + trial balance to PDF", sum(figures("trial-balance", "open"), sum(figures("trial-balance", "menu"), figures("trial-balance", "click"))), memory("trial-balance", &ChildRun::peakMb), memory("trial-balance", &ChildRun::anonymousMb)},
        {"ledger card: click to PDF", figures("ledger-card", "click"), memory("ledger-card", &ChildRun::peakMb), memory("ledger-card", &ChildRun::anonymousMb)},
        {"journal list: click to PDF", figures("journal-list", "click"), memory("journal-list", &ChildRun::peakMb), memory("journal-list", &ChildRun::anonymousMb)},
        {"VAT table: click to PDF", figures("vat-table", "click"), memory("vat-table", &ChildRun::peakMb), memory("vat-table", &ChildRun::anonymousMb)},
        {"supplier list: click to PDF", figures("current-account", "click"), memory("current-account", &ChildRun::peakMb), memory("current-account", &ChildRun::anonymousMb)},
        {"VAT return: click to afa.xml", figures("vat-return", "click"), memory("vat-return", &ChildRun::peakMb), memory("vat-return", &ChildRun::anonymousMb)},
        {"posting screen: menu", figures("posting", "menu"), {}, {}},
        {"posting 1: Rögzít to screen ready", figures("posting", "click"), {}, {}},
        {"posting 1: write to screen ready", figures("posting", "after-write"), {}, {}},
        {"posting 2: Rögzít to screen ready", figures("posting", "click2"), {}, {}},
        {"posting 2: write to screen ready", figures("posting", "after-write2"), memory("posting", &ChildRun::peakMb), memory("posting", &ChildRun::anonymousMb)},
        {"slowest top-level menu, tags built", figures("menus", "click"), memory("menus", &ChildRun::peakMb), memory("menus", &ChildRun::anonymousMb)},
    };
    // The whole processes: started, the window made, the company opened,
    // the menu, the click, the file written, ended; as a peer's run is timed.
    auto whole = [&](const char* step) {
        std::vector<double> v;
        for (const ChildRun& r : results[step])
            if (r.ok) v.push_back(r.seconds);
        return v;
    };
    const std::pair<const char*, const char*> wholeSteps[] = {{"trial-balance", "trial balance to PDF"},
                                                              {"ledger-card", "ledger card to PDF"},
                                                              {"journal-list", "journal list to PDF"},
                                                              {"vat-table", "VAT table to PDF"},
                                                              {"current-account", "supplier list to PDF"}};
    for (const auto& [step, label] : wholeSteps) rows.push_back({std::string("whole process: ") + label, whole(step), {}, {}});
    auto peerSeconds = [](const Peer& peer) {
        std::vector<double> v;
        for (const ChildRun& r : peer.runs)
            if (r.ok) v.push_back(r.seconds);
        return v;
    };
    for (Peer& peer : peers) {
        if (peer.runs.empty()) continue;
        std::vector<double> peak, anonymous;
        for (const ChildRun& r : peer.runs)
            if (r.ok) {
                peak.push_back(r.peakMb);
                anonymous.push_back(r.anonymousMb);
            }
        peer.seconds = bench::Runs{peerSeconds(peer)}.median();
        rows.push_back({std::string(peer.label) + " (output to /dev/null)", peerSeconds(peer), peak, anonymous});
    }

    // Labels padded by characters, not bytes.
    auto label = [](const std::string& text, qsizetype width = 40) {
        return text + std::string(std::max<qsizetype>(0, width - QString::fromStdString(text).size()), ' ');
    };
    std::printf("\n%-40s %10s %13s %10s %10s  %s\n", "step (median)", "seconds", "x plain read", "peak RSS", "peak anon",
                "seconds: median (least to most) of the runs");
    std::printf("%s\n", std::string(130, '-').c_str());
    for (const Row& r : rows) {
        if (r.seconds.empty()) continue;
        const double s = bench::Runs{r.seconds}.median();
        if (r.peaks.empty())
            std::printf("%s %10.4f %13.2f %10s %10s  %s\n", label(r.label).c_str(), s, plain > 0 ? s / plain : 0.0, "", "",
                        bench::Runs{r.seconds}.text().c_str());
        else
            std::printf("%s %10.4f %13.2f %7.0f MB %7.0f MB  %s\n", label(r.label).c_str(), s, plain > 0 ? s / plain : 0.0,
                        bench::Runs{r.peaks}.median(), bench::Runs{r.anonymous}.median(), bench::Runs{r.seconds}.text().c_str());
    }
    std::printf("(%llu run%s, the program's steps and ledger's runs interleaved; a peak is the whole child\n"
                " process's: the window, the opening and the step.  The peak RSS counts the pages of the mapped\n"
                " journal the process touched; peak anon is its heap and stacks alone, sampled every 2 ms)\n",
                static_cast<unsigned long long>(runs), runs == 1 ? "" : "s");
    const auto [fastest, slowest] = std::minmax_element(plainReads.begin(), plainReads.end());
    std::printf("plain reads: %zu, median %.4f s (%.1f GB/s), from %.4f to %.4f s\n", plainReads.size(), plain,
                plain > 0 ? fs::file_size(journal) / plain / 1e9 : 0.0, *fastest, *slowest);
    std::printf("load average (1 minute): %.2f at the start, %.2f at the end, on %u cores\n", loadBefore, loadAfter,
                std::thread::hardware_concurrency());

    // Each aim, measured, met or not.
    struct Aim {
        std::string text, measured;
        bool met;
    };
    std::vector<Aim> aims;
    auto fixed = [](const char* format, double a, double b = 0, double c = 0) {
        char text[160];
        std::snprintf(text, sizeof text, format, a, b, c);
        return std::string(text);
    };
    // The median of a row's figures (its seconds unless named), 0 without the row.
    auto rowMedian = [&](const char* label, std::vector<double> Row::*figures = &Row::seconds) {
        for (const Row& r : rows)
            if (r.label == label) return bench::Runs{r.*figures}.median();
        return 0.0;
    };
    if (chosen("open")) {
        const double opening = rowMedian("opening the company");
        aims.push_back({"opening the company within 3x a plain read", fixed("%.3f s, %.1fx", opening, opening / plain),
                        opening <= 3 * plain});
    }
    if (chosen("trial-balance")) {
        const double tbPdf = rowMedian("opening + trial balance to PDF");
        aims.push_back({"opening + trial balance to PDF within 10x a plain read",
                        fixed("%.3f s, %.1fx", tbPdf, tbPdf / plain), tbPdf <= 10 * plain});
    }
    if (chosen("posting")) {
        const double after =
            std::max(rowMedian("posting 1: write to screen ready"), rowMedian("posting 2: write to screen ready"));
        aims.push_back({"a posting leaves the screen ready within 50 ms of the write",
                        fixed("%.0f ms at most", after * 1000), after <= 0.050});
    }
    if (!ledger.empty()) {
        // The ratio of the medians, and the least and most of the rounds'
        // own ratios (each round's run beside ledger's run of that round).
        auto faster = [&](const std::string& what, const char* step, const Peer& peer, double times) {
            const std::vector<double> ours = whole(step), theirs = peerSeconds(peer);
            if (ours.empty() || theirs.empty()) return;
            const double x = peer.seconds / bench::Runs{ours}.median();
            std::vector<double> rounds;
            for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i) rounds.push_back(theirs[i] / ours[i]);
            const auto [low, high] = std::minmax_element(rounds.begin(), rounds.end());
            char aimText[200];
            if (times == 1) std::snprintf(aimText, sizeof aimText, "%s faster than `%s`", what.c_str(), peer.label);
            else std::snprintf(aimText, sizeof aimText, "%s at least %gx faster than `%s`", what.c_str(), times, peer.label);
            std::string measured = fixed("%.2f s against %.2f s: %.1fx", bench::Runs{ours}.median(), peer.seconds, x);
            if (rounds.size() > 1) measured += fixed(" (rounds %.1fx to %.1fx)", *low, *high);
            aims.push_back({aimText, measured, x >= times});
        };
        faster("trial balance, whole process,", "trial-balance", peers[0], 20);
        faster("journal list, whole process,", "journal-list", peers[1], 5);
        faster("journal list, whole process,", "journal-list", peers[2], 1);
        faster("ledger card, whole process,", "ledger-card", peers[1], 5);
        faster("VAT table, whole process,", "vat-table", peers[3], 5);
        faster("supplier list, whole process,", "current-account", peers[4], 5);
    }
    // The lists' own memory: the anonymous memory of their processes, which
    // the README's earlier figures give (journal list 71 MB, ledger card 120 MB).
    for (const auto& [step, label, before] : {std::tuple{"journal-list", "journal list: click to PDF", 71.0},
                                              std::tuple{"ledger-card", "ledger card: click to PDF", 120.0}}) {
        if (!chosen(step)) continue;
        const double mb = rowMedian(label, &Row::anonymous);
        aims.push_back({std::string(label).substr(0, std::string(label).find(':')) +
                            ": anonymous memory no more than before the PDF writer changed",
                        fixed("%.0f MB (before: %.0f MB at a million lines)", mb, before), mb <= before * 1.05});
    }
    std::printf("\n%-78s %-52s %s\n", "aim", "measured", "met");
    std::printf("%s\n", std::string(138, '-').c_str());
    for (const Aim& a : aims)
        std::printf("%s %-52s %s\n", label(a.text, 78).c_str(), a.measured.c_str(), a.met ? "yes" : "NO");
    if (ledger.empty()) std::printf("ledger is not on the PATH: no comparison with ledger-cli\n");
    std::printf("(a whole process is timed from its start to its end, as the peer's is)\n");
    return 0;
}
