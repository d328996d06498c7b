// Start-up of the desktop application: from starting the process to the first frame of the signed-in shell, and
// the process's resident memory at that moment. A bare Qt Widgets window measured in the same run is the baseline.
//
//   startup_bench [RUNS]        (offscreen platform; the benchmark prepares a signed-in data folder itself)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// One run's measurements: milliseconds from launch until the first-frame line was read, and
// resident memory in MiB sampled shortly after.
struct Sample
{
    double milliseconds = 0;
    double residentMiB = 0;
};

// Helpers are looked up in the benchmark's own directory, so bench_bare_window, tandril and
// bridge_settings_probe must sit next to it.
QString besideMe(const QString &name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

// Reads the VmRSS line of the Linux /proc status file, whose value is in kB, and divides by 1024.
// For example, "VmRSS:   51200 kB" gives 50.0. Yields 0 when the process has exited or the line is
// absent.
double residentMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Starts the program, waits for its first-frame line, samples its memory and stops it (by its own PID).
std::optional<Sample> measure(const QString &program, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // The clock starts before start(), so the measured time includes creating the process.
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    std::optional<Sample> sample;
    // Output is polled in slices of up to 100 ms for at most 20 seconds. A process that exits or
    // never prints the marker leaves sample empty, which main reports as a failed run.
    while (process.state() != QProcess::NotRunning && clock.elapsed() < 20'000) {
        if (!process.waitForReadyRead(100))
            continue;
        if (process.readAllStandardOutput().contains("first-frame")) {
            sample = Sample{double(clock.nsecsElapsed()) / 1e6, 0};
            break;
        }
    }
    if (sample) {
        // Let start-up work queued behind the first frame finish before reading the memory.
        QElapsedTimer settle;
        settle.start();
        // waitForReadyRead serves as a 50 ms wait that keeps reading the child's output during the
        // 300 ms settle.
        while (settle.elapsed() < 300)
            process.waitForReadyRead(50);
        sample->residentMiB = residentMiB(process.processId());
        // A zero reading means /proc no longer lists the process, so its stderr is printed. The
        // sample is still returned, with 0 MiB.
        if (sample->residentMiB == 0)
            QTextStream(stderr) << program << " ended after its first frame: " << process.readAllStandardError();
    }
    // On Unix, kill() sends SIGKILL. waitForFinished then reaps the process before the next
    // measurement starts.
    process.kill();
    process.waitForFinished(5000);
    return sample;
}

// Stores one setting in the database file through the bridge_settings_probe helper. Returns true
// only when the helper exits with code 0.
bool writeSetting(const QString &db, const QString &key, const QString &value)
{
    return QProcess::execute(besideMe(QStringLiteral("bridge_settings_probe")),
                             {db, QStringLiteral("set"), key, value}) == 0;
}

// Takes the median of each field separately, so time and memory may come from different runs. With
// an even count the upper middle value wins: sorted 10, 20, 30, 40 gives 30.
Sample median(std::vector<Sample> samples)
{
    auto middle = [&samples](auto member) {
        std::vector<double> values;
        for (const Sample &s : samples)
            values.push_back(s.*member);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    return {middle(&Sample::milliseconds), middle(&Sample::residentMiB)};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // runs defaults to 7. atoi turns non-numeric text into 0, and std::max raises that or any
    // negative value to 1.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QTextStream out(stdout);

    // The temporary folder and its database are removed when data goes out of scope at the end of
    // main.
    QTemporaryDir data;
    const QString db = data.filePath(QStringLiteral("mosswick.db"));
    // A signed-in user whose token is good for a day and who switched sync off: the shell opens, nothing syncs.
    const QByteArray claims = R"({"sub":"bench","did":"bench-device","exp":)" +
                              QByteArray::number(QDateTime::currentSecsSinceEpoch() + 86400) + "}";
    // Encodes one token part as unpadded base64url, the form of JSON web token segments.
    const auto piece = [](const QByteArray &b) {
        return QString::fromLatin1(b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    // The token has three dot-separated parts; the third is the literal text sig, not computed
    // from the other two.
    const QString token = piece(R"({"alg":"HS256"})") + QLatin1Char('.') + piece(claims) + QStringLiteral(".sig");
    // The writes run in order, and || stops them at the first failure.
    if (!writeSetting(db, QStringLiteral("mw_access_token"), token) ||
        !writeSetting(db, QStringLiteral("mw_refresh_token"), QStringLiteral("bench-refresh")) ||
        !writeSetting(db, QStringLiteral("sync_enabled"), QStringLiteral("false"))) {
        out << "could not prepare the data folder\n";
        return 1;
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("TANDRIL_DATA_DIR"), data.path());
    environment.insert(QStringLiteral("TANDRIL_BACKEND_HOST"), QStringLiteral("127.0.0.1:9")); // nothing answers
    environment.insert(QStringLiteral("TANDRIL_UPDATE_MANIFEST_URL"),
                       QStringLiteral("https://127.0.0.1:9/manifest.json"));
    // Makes each program print the first-frame line that measure waits for.
    environment.insert(QStringLiteral("TANDRIL_REPORT_FIRST_FRAME"), QStringLiteral("1"));

    std::vector<Sample> bare;
    std::vector<Sample> shell;
    // Bare window and shell alternate within each run so that both see similar machine conditions.
    // Any run that misses a first frame ends the benchmark with exit code 1.
    for (int i = 0; i < runs; ++i) {
        const auto b = measure(besideMe(QStringLiteral("bench_bare_window")), environment);
        const auto s = measure(besideMe(QStringLiteral("tandril")), environment);
        if (!b || !s) {
            out << "a run did not reach its first frame\n";
            return 1;
        }
        bare.push_back(*b);
        shell.push_back(*s);
    }
    const Sample b = median(bare);
    const Sample s = median(shell);
    out << QStringLiteral("start-up, median of %1 runs (offscreen)\n").arg(runs);
    out << QStringLiteral("  bare Qt window   first frame %1 ms   resident %2 MiB\n")
               .arg(b.milliseconds, 0, 'f', 1)
               .arg(b.residentMiB, 0, 'f', 1);
    out << QStringLiteral("  tandril shell    first frame %1 ms   resident %2 MiB\n")
               .arg(s.milliseconds, 0, 'f', 1)
               .arg(s.residentMiB, 0, 'f', 1);
    // Divides the shell's medians by the baseline's. For example, 240 ms against 80 ms prints
    // 3.00x.
    out << QStringLiteral("  ratio to baseline: time %1x, memory %2x   (targets: < 300 ms, < 60 MiB)\n")
               .arg(s.milliseconds / b.milliseconds, 0, 'f', 2)
               .arg(s.residentMiB / b.residentMiB, 0, 'f', 2);
    return 0;
}
