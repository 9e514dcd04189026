/*
 * Finds a font file for a title and measures text drawn with it. Fontconfig or a folder listing
 * fills a FontFileIndex, which maps lower-case file names to paths; the resolver walks a family's
 * candidate names and then the fallbacks through that index until one exists on disk. The
 * overloads without an index use a process-wide one that is guarded by a mutex and rebuilt when
 * fontconfig reports changes. Measuring is separate: it takes a resolved path and keeps loaded
 * fonts only on the application's thread.
 */
#include "media/render/titlefonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QRawFont>
#include <QThread>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>

namespace vvs {

const QMap<QString, QStringList> &fontFileTable()
{
    // Spelling matters in two ways: family keys are compared exactly, while file names are
    // lower-cased for the index lookup.
    static const QMap<QString, QStringList> table{
        {QStringLiteral("Meiryo"), {QStringLiteral("meiryo.ttc")}},
        {QStringLiteral("Meiryo UI"), {QStringLiteral("meiryo.ttc")}},
        {QStringLiteral("Yu Gothic"), {QStringLiteral("YuGothR.ttc"), QStringLiteral("YuGothM.ttc")}},
        {QStringLiteral("Yu Gothic UI"), {QStringLiteral("YuGothR.ttc"), QStringLiteral("YuGothM.ttc")}},
        {QStringLiteral("MS Gothic"), {QStringLiteral("msgothic.ttc")}},
        {QStringLiteral("MS PGothic"), {QStringLiteral("msgothic.ttc")}},
        {QStringLiteral("MS Mincho"), {QStringLiteral("msmincho.ttc")}},
        {QStringLiteral("Yu Mincho"), {QStringLiteral("yumin.ttf")}},
        {QStringLiteral("Segoe UI"), {QStringLiteral("segoeui.ttf")}},
        {QStringLiteral("Arial"), {QStringLiteral("arial.ttf")}},
        {QStringLiteral("Tahoma"), {QStringLiteral("tahoma.ttf")}},
        {QStringLiteral("Verdana"), {QStringLiteral("verdana.ttf")}},
        {QStringLiteral("BIZ UDPGothic"), {QStringLiteral("BIZ-UDPGothicR.ttc")}},
        {QStringLiteral("BIZ UDPMincho"), {QStringLiteral("BIZ-UDPMinchoM.ttc")}},
        {QStringLiteral("UD Digi Kyokasho"), {QStringLiteral("UDDigiKyokashoN-R.ttc")}},
        {QStringLiteral("HGP Gothic E"), {QStringLiteral("HGRPP1.TTC")}},
        {QStringLiteral("Georgia"), {QStringLiteral("georgia.ttf")}},
        {QStringLiteral("Impact"), {QStringLiteral("impact.ttf")}},
        {QStringLiteral("Times New Roman"), {QStringLiteral("times.ttf")}},
        {QStringLiteral("Courier New"), {QStringLiteral("cour.ttf")}},
        {QStringLiteral("Trebuchet MS"), {QStringLiteral("trebuc.ttf")}},
        {QStringLiteral("Segoe UI Bold"), {QStringLiteral("segoeuib.ttf")}},
        {QStringLiteral("Arial Bold"), {QStringLiteral("arialbd.ttf")}},
        {QStringLiteral("Meiryo Bold"), {QStringLiteral("meiryob.ttc")}},
        {QStringLiteral("Yu Gothic Bold"), {QStringLiteral("YuGothB.ttc")}},
        // The families a Debian system installs (fonts-noto-cjk, fonts-dejavu-core).
        {QStringLiteral("Noto Sans CJK JP"), {QStringLiteral("NotoSansCJK-Regular.ttc")}},
        {QStringLiteral("Noto Sans CJK JP Bold"), {QStringLiteral("NotoSansCJK-Bold.ttc")}},
        {QStringLiteral("DejaVu Sans"), {QStringLiteral("DejaVuSans.ttf")}},
        {QStringLiteral("DejaVu Sans Bold"), {QStringLiteral("DejaVuSans-Bold.ttf")}},
    };
    return table;
}

const QStringList &cjkFallbackFontFiles()
{
    static const QStringList files{
        QStringLiteral("meiryo.ttc"),   QStringLiteral("YuGothR.ttc"),  QStringLiteral("YuGothM.ttc"),
        QStringLiteral("msgothic.ttc"), QStringLiteral("msmincho.ttc"), QStringLiteral("NotoSansCJK-Regular.ttc"),
        QStringLiteral("NotoSansCJK-Bold.ttc"),
    };
    return files;
}

const QStringList &lastResortFontFiles()
{
    static const QStringList files{QStringLiteral("segoeui.ttf"), QStringLiteral("arial.ttf"),
                                   QStringLiteral("DejaVuSans.ttf")};
    return files;
}

// ---- Installed font files ----------------------------------------------

namespace {

using FontConfigHandle = std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)>;

FontConfigHandle loadFontConfig()
{
    // The handle owns this configuration, which is separate from fontconfig's current one. It is
    // null when loading fails, and listFontFiles turns that into an empty index.
    return FontConfigHandle(FcInitLoadConfigAndFonts(), FcConfigDestroy);
}

FontFileIndex listFontFiles(FcConfig *config)
{
    FontFileIndex index;
    if (!config)
        return index;
    // An empty pattern matches every font, and the object set asks for the file path alone. A
    // collection holding several faces may be listed more than once; add ignores the repeats.
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(FcObjectSetBuild(FC_FILE, nullptr),
                                                                        FcObjectSetDestroy);
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(
        FcFontList(config, pattern.get(), objects.get()), FcFontSetDestroy);
    if (!fonts)
        return index;

    // fontconfig lists in no fixed order; sorted paths make the choice
    // between two files of one name the same on every run.
    QStringList paths;
    for (int i = 0; i < fonts->nfont; ++i) {
        // The string belongs to the pattern, so it is copied into a QString before the font set is
        // destroyed.
        FcChar8 *file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file)
            paths << QString::fromUtf8(reinterpret_cast<const char *>(file));
    }
    paths.sort();
    for (const QString &path : std::as_const(paths))
        index.add(path);
    return index;
}

} // namespace

FontFileIndex FontFileIndex::fromFontconfig()
{
    // The temporary handle lives until the end of this statement, so the configuration outlasts
    // the listing that reads it.
    return listFontFiles(loadFontConfig().get());
}

FontFileIndex FontFileIndex::fromFolder(const QString &folder)
{
    FontFileIndex index;
    const QDir dir(folder);
    // Sorting by name settles which file wins when two names differ only in letter case.
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
        index.add(dir.absoluteFilePath(name));
    return index;
}

void FontFileIndex::add(const QString &path)
{
    const QString clean = QDir::fromNativeSeparators(path);
    // "/usr/share/fonts/DejaVuSans.ttf" gets the key "dejavusans.ttf", while the stored path keeps
    // its case for opening the file. A path ending in a slash gives an empty key and is skipped.
    const QString key = clean.section(QLatin1Char('/'), -1).toLower();
    if (!key.isEmpty() && !m_paths.contains(key))
        m_paths.insert(key, clean);
}

QString FontFileIndex::path(const QString &fileName) const
{
    const QString found = m_paths.value(fileName.toLower());
    // A file removed since the index was built no longer counts.
    return !found.isEmpty() && QFileInfo::exists(found) ? found : QString();
}

FontFileIndex installedFontFiles()
{
    // Asking fontconfig whether its folders changed costs a few stat calls;
    // once every few seconds is enough for a render that resolves many titles.
    constexpr qint64 RecheckMs = 5000;
    // The mutex covers the three statics below it. Callers get a copy of the index, so they can go
    // on reading it after the lock is released and while another thread rebuilds.
    static QMutex mutex;
    static FontConfigHandle config(nullptr, FcConfigDestroy);
    static FontFileIndex index;
    static QElapsedTimer sinceCheck;

    const QMutexLocker lock(&mutex);
    if (config && sinceCheck.isValid() && sinceCheck.elapsed() < RecheckMs)
        return index;
    // Restarted before the check, so an unchanged result also opens a new five-second window.
    // After a failed load config stays null, and the next call tries again at once.
    sinceCheck.start();
    if (config && FcConfigUptoDate(config.get()))
        return index;
    // Replacing the handle destroys the old configuration; the index holds its own strings and
    // does not depend on it.
    config = loadFontConfig();
    index = listFontFiles(config.get());
    return index;
}

// ---- Choosing a font file ----------------------------------------------

bool containsCjkCharacter(const QString &text)
{
    // Testing single UTF-16 units is enough, since a high surrogate already tells the plane.
    // U+20000 begins with D840 and matches; the emoji U+1F600 begins with D83D and does not. Empty
    // text gives false.
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        // Hangul Jamo; radicals, punctuation, kana, Bopomofo, Hangul
        // compatibility Jamo, enclosed and compatibility forms, ideographs;
        // extended Jamo and syllables; compatibility ideographs; vertical and
        // compatibility forms; full- and half-width forms. A high surrogate
        // of D840..D8BF opens the supplementary ideographs (planes 2 and 3).
        if ((u >= 0x1100 && u <= 0x11FF) || (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xA960 && u <= 0xA97F)
            || (u >= 0xAC00 && u <= 0xD7FF) || (u >= 0xD840 && u <= 0xD8BF) || (u >= 0xF900 && u <= 0xFAFF)
            || (u >= 0xFE10 && u <= 0xFE1F) || (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

QString resolveTitleFontFile(const QString &family, const QString &text, const FontFileIndex &files)
{
    // An unknown family yields an empty list here, so the search goes straight to the fallbacks.
    QStringList candidates = fontFileTable().value(family);
    if (containsCjkCharacter(text)) {
        // Only files known to hold CJK glyphs may draw it; others draw boxes.
        const QStringList &cjk = cjkFallbackFontFiles();
        // This comparison is case-sensitive, unlike the index lookup, so a name must be spelled
        // alike in the table and the CJK list. Japanese text in Arial loses arial.ttf here and
        // tries meiryo.ttc first.
        candidates.removeIf([&cjk](const QString &file) { return !cjk.contains(file); });
    }
    // The order is the priority: the last-resort files come after every CJK file, even for CJK
    // text. A name appearing twice only repeats a failed lookup.
    candidates << cjkFallbackFontFiles() << lastResortFontFiles();
    for (const QString &file : std::as_const(candidates)) {
        const QString path = files.path(file);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

QString resolveTitleFontFile(const QString &family, const QString &text)
{
    return resolveTitleFontFile(family, text, installedFontFiles());
}

QStringList availableTitleFonts(const FontFileIndex &files)
{
    QStringList families;
    const QMap<QString, QStringList> &table = fontFileTable();
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        const QStringList &names = it.value();
        // One installed file is enough to offer the family, for example YuGothM.ttc without
        // YuGothR.ttc.
        if (std::any_of(names.cbegin(), names.cend(),
                        [&files](const QString &file) { return !files.path(file).isEmpty(); }))
            families << it.key();
    }
    std::sort(families.begin(), families.end()); // by UTF-16 code units
    return families;
}

QStringList availableTitleFonts()
{
    return availableTitleFonts(installedFontFiles());
}

// ---- Measuring ---------------------------------------------------------

namespace {

// Fonts loaded for measuring, kept while the application lives: a title
// build measures every typewriter title, and loading a CJK collection (tens
// of megabytes) each time would cost more than the rest of the build.
class MeasuringFonts : public QObject
{
public:
    using QObject::QObject;

    QRawFont font(const QString &path)
    {
        auto found = m_fonts.constFind(path);
        if (found != m_fonts.constEnd())
            return found.value();
        // A ninth path empties the whole cache before it is added. Fonts already handed out stay
        // valid, because QRawFont is implicitly shared.
        if (m_fonts.size() >= KeptFonts)
            m_fonts.clear();
        // Size 12 is only a starting value; textAdvanceWidth sets the real size. A font that fails
        // to load is cached too, so its path is not read again until the cache is emptied.
        QRawFont loaded(path, 12);
        m_fonts.insert(path, loaded);
        return loaded;
    }

private:
    static constexpr qsizetype KeptFonts = 8;
    QHash<QString, QRawFont> m_fonts;
};

// Raw fonts belong to one thread; only the application's own thread keeps them.
QRawFont measuringFont(const QString &path)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (QThread::currentThread() != app->thread())
        return QRawFont(path, 12);
    // The application owns the cache as its parent. When it is destroyed the QPointer turns null,
    // and a later application object gets a fresh cache.
    static QPointer<MeasuringFonts> fonts;
    if (!fonts)
        fonts = new MeasuringFonts(app);
    return fonts->font(path);
}

} // namespace

double textAdvanceWidth(const QString &fontFile, double pixelSize, const QString &text)
{
    // This must come first: measuringFont dereferences the application object without a check of
    // its own.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return -1;
    QRawFont font = measuringFont(fontFile);
    if (!font.isValid())
        return -1;
    // Changes only this local copy; the cached font keeps its size for the next caller.
    font.setPixelSize(pixelSize);
    const QList<quint32> glyphs = font.glyphIndexesForString(text);
    double width = 0;
    // Adds up the plain advance of each glyph, without kerning or shaping. Empty text measures 0,
    // distinct from the -1 of a failure.
    for (const QPointF &advance : font.advancesForGlyphIndexes(glyphs))
        width += advance.x();
    return width;
}

} // namespace vvs
