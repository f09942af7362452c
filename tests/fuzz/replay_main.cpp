// Feeds every file below the given folders to the fuzz entry point once, so the
// corpus and each input that once failed are checked on every test run. With
// "--mutations N" first, each file is also fed N times changed a little (bytes
// flipped, set to edge values, cut, repeated), the same changes on every run, so a
// bounded fuzzing pass runs without the fuzzer. The first byte, which picks the kind
// of input, is kept.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

void feed(const QByteArray &bytes)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()));
}

QByteArray mutated(QByteArray bytes, QRandomGenerator &random)
{
    static const char edges[] = {'\0', '\x01', '\x7f', '\x80', '\xfe', '\xff'};
    const int changes = 1 + int(random.bounded(4));
    for (int i = 0; i < changes && bytes.size() > 1; ++i) {
        const qsizetype at = 1 + qsizetype(random.bounded(quint32(bytes.size() - 1)));
        switch (random.bounded(5)) {
        case 0:
            bytes[at] = char(bytes.at(at) ^ char(1u << random.bounded(8)));
            break;
        case 1:
            bytes[at] = edges[random.bounded(quint32(sizeof edges))];
            break;
        case 2:
            bytes.truncate(at);
            break;
        case 3: {
            const qsizetype length = std::min<qsizetype>(bytes.size() - at, 1 + random.bounded(64));
            bytes.insert(at, bytes.mid(at, length));
            break;
        }
        default:
            for (qsizetype k = at; k < std::min<qsizetype>(bytes.size(), at + 4); ++k)
                bytes[k] = char(random.bounded(256));
            break;
        }
    }
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    int first = 1;
    int mutations = 0;
    if (argc > 2 && std::strcmp(argv[1], "--mutations") == 0) {
        mutations = std::atoi(argv[2]);
        first = 3;
    }
    quint32 seed = 1;
    for (int i = first; i < argc; ++i) {
        const QString folder = QString::fromLocal8Bit(argv[i]);
        if (!QDir(folder).exists()) {
            std::fprintf(stderr, "no such folder: %s\n", argv[i]);
            return 1;
        }
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        QStringList paths;
        while (it.hasNext())
            paths << it.next();
        paths.sort(); // the same order, so the same changes, on every run
        for (const QString &path : std::as_const(paths)) {
            if (path.endsWith(QLatin1String(".md")))
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
                return 1;
            }
            const QByteArray bytes = file.readAll();
            std::printf("%s\n", qPrintable(path));
            std::fflush(stdout);
            feed(bytes);
            QRandomGenerator random(seed++);
            for (int m = 0; m < mutations; ++m) {
                const QByteArray changed = mutated(bytes, random);
                std::printf("  change %d\n", m + 1);
                std::fflush(stdout);
                feed(changed);
            }
        }
    }
    return 0;
}
