#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

namespace vvs {

// Title font families and the font file names tried for each, in order.
// Family names are matched exactly; bold faces are families of their own.
const QMap<QString, QStringList> &fontFileTable();

// The font files able to draw Japanese and Chinese characters, in the order
// they are tried, and the files tried last for any text.
const QStringList &cjkFallbackFontFiles();
const QStringList &lastResortFontFiles();

// The font files installed on this machine, found by file name without
// regard to letter case (the table mixes cases; Linux names are exact).
class FontFileIndex
{
public:
    // Every file fontconfig knows: the system's and the user's font folders.
    static FontFileIndex fromFontconfig();
    // The files directly inside one folder.
    static FontFileIndex fromFolder(const QString &folder);

    void add(const QString &path); // the first path of a name wins
    // The absolute path with forward slashes, or empty when not installed.
    QString path(const QString &fileName) const;
    bool isEmpty() const { return m_paths.isEmpty(); }

private:
    QHash<QString, QString> m_paths; // lower-case file name -> path
};

// The index of the installed fonts, refreshed when fontconfig sees new or
// removed font files. Safe to call from any thread.
FontFileIndex installedFontFiles();

// A font file able to draw `text` in `family`: the family's own files (only
// CJK-capable ones when the text has CJK characters), then the CJK
// fallbacks, then the last resort. Empty when none is installed.
QString resolveTitleFontFile(const QString &family, const QString &text);
QString resolveTitleFontFile(const QString &family, const QString &text, const FontFileIndex &files);

// The table's families with at least one installed file, sorted by UTF-16
// code units.
QStringList availableTitleFonts();
QStringList availableTitleFonts(const FontFileIndex &files);

// True at the first UTF-16 unit of a script the CJK fonts draw and Latin
// fonts do not: CJK punctuation, kana, ideographs (supplementary planes
// included), Hangul, Bopomofo, and the full- and half-width forms.
bool containsCjkCharacter(const QString &text);

// Advance width in pixels of `text` drawn from the font file at `pixelSize`;
// -1 without a GUI application object or when the file cannot be loaded.
double textAdvanceWidth(const QString &fontFile, double pixelSize, const QString &text);

} // namespace vvs
