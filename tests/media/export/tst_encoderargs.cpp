// Export catalogues, encoder arguments and the encoder test.
#include "media/export/encoderargs.h"
#include "media/export/encodertest.h"
#include "media/export/exportformats.h"
#include "media/services/ffmpegprogram.h"

#include <QtTest>

using namespace vvs;

// Checks the export catalogues, the translation of ExportSettings into ffmpeg output arguments,
// and the cached test of which encoders ffmpeg can run. In the table-driven tests a _data slot
// fills the rows, and the slot of the same name runs once per row with one call and one
// comparison. Argument lists are compared whole, so order counts as much as content. The two
// encoder tests start real ffmpeg processes and share encoderProbeCache(), which both clear at
// their end so that planted answers do not reach later tests. The metatype declaration lets
// ExportSettings be stored in a test table column.
Q_DECLARE_METATYPE(vvs::ExportSettings)

namespace {

// Splits at spaces, so "-vn -c:a flac" becomes three arguments. An expected argument that itself
// contains a space cannot be written this way.
QStringList words(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

ExportSettings video(VideoCodec codec, ExportContainer container, EncoderVendor encoder = EncoderVendor::Software)
{
    ExportSettings settings;
    settings.codec = codec;
    settings.container = container;
    settings.encoder = encoder;
    return settings;
}

} // namespace

class TestEncoderArgs : public QObject
{
    Q_OBJECT

private slots:
    void catalogueRows();
    void presetsPointAtFormats();
    void gpuEncoderNames_data();
    void gpuEncoderNames();
    void encoderArgs_data();
    void encoderArgs();
    void audioBitrates_data();
    void audioBitrates();
    void encoderTestCachesItsAnswer();
    void backgroundEncoderTestsAnswerOneByOne();
    void ffmpegComesFromThePath();
};

// Rows are pinned by position because a preset refers to its format by index. Reordering the
// catalogue would silently point presets at other formats.
void TestEncoderArgs::catalogueRows()
{
    const QList<VideoExportFormat> &formats = videoExportFormats();
    QCOMPARE(formats.size(), 8);
    QCOMPARE(&formats, &videoExportFormats()); // the same list on every call
    QCOMPARE(formats[0].label, QStringLiteral("H.264 / MP4（互換性優先）"));
    QCOMPARE(formats[3].codec, VideoCodec::AV1);
    QCOMPARE(formats[3].container, ExportContainer::MKV);
    QCOMPARE(formats[3].defaultCrf, 28);
    QCOMPARE(formats[5].extension, QStringLiteral(".webm"));
    QVERIFY(!formats[5].gpuCapable);
    QCOMPARE(formats[7].container, ExportContainer::PngSequence);
    QCOMPARE(formats[7].fileFilter, QStringLiteral("PNG画像 (*.png)"));
    // Rows 0 to 4 can use a GPU encoder; the loop stops before row 5, the WebM row found above to
    // be CPU only.
    for (int row = 0; row < 5; ++row)
        QVERIFY(formats[row].gpuCapable);

    const QList<AudioExportFormat> &audio = audioExportFormats();
    QCOMPARE(audio.size(), 4);
    // The row number has to equal the enum value of its kind, so moving a row or an enum entry
    // alone fails here.
    for (int row = 0; row < audio.size(); ++row)
        QCOMPARE(int(audio[row].kind), row);
    QCOMPARE(audio[0].extension, QStringLiteral(".m4a"));
    QCOMPARE(audio[3].fileFilter, QStringLiteral("FLAC音声 (*.flac)"));
}

void TestEncoderArgs::presetsPointAtFormats()
{
    const QList<ExportPreset> &presets = exportPresets();
    QStringList keys;
    for (const ExportPreset &preset : presets) {
        keys << preset.key;
        // A failed QVERIFY leaves the function, so the lookup through formatIndex at the end is
        // reached only with indexes that are in range.
        QVERIFY(preset.formatIndex >= 0 && preset.formatIndex < videoExportFormats().size());
    }
    // Pins the spelling and the order of the keys; the numbered checks below rely on that order,
    // for example presets[4] being "vertical" at 1080 x 1920.
    QCOMPARE(keys, words("project youtube-1080 hd-720 youtube-4k vertical square web-vp9 gif frames"));
    QCOMPARE(presets[1].label, QStringLiteral("YouTube 1080p"));
    QCOMPARE(presets[4].width, 1080);
    QCOMPARE(presets[4].height, 1920);
    QCOMPARE(presets[7].fps, 12.0);
    QCOMPARE(presets[7].width, 480);
    QCOMPARE(videoExportFormats()[presets[8].formatIndex].codec, VideoCodec::PNG);
}

// An empty name means that no GPU encoder exists for the pair. That holds for VP9 and GIF even
// with a GPU vendor chosen, and for the software choice with a codec that GPUs do support.
void TestEncoderArgs::gpuEncoderNames_data()
{
    QTest::addColumn<EncoderVendor>("vendor");
    QTest::addColumn<VideoCodec>("codec");
    QTest::addColumn<QString>("name");
    QTest::newRow("nvenc h264") << EncoderVendor::Nvenc << VideoCodec::H264 << "h264_nvenc";
    QTest::newRow("qsv h265") << EncoderVendor::QuickSync << VideoCodec::H265 << "hevc_qsv";
    QTest::newRow("amf av1") << EncoderVendor::Amf << VideoCodec::AV1 << "av1_amf";
    QTest::newRow("nvenc vp9") << EncoderVendor::Nvenc << VideoCodec::VP9 << "";
    QTest::newRow("nvenc gif") << EncoderVendor::Nvenc << VideoCodec::GIF << "";
    QTest::newRow("software h264") << EncoderVendor::Software << VideoCodec::H264 << "";
}

void TestEncoderArgs::gpuEncoderNames()
{
    QFETCH(EncoderVendor, vendor);
    QFETCH(VideoCodec, codec);
    QFETCH(QString, name);
    QCOMPARE(gpuEncoderName(vendor, codec), name);
}

// One settings object is changed step by step and copied into the rows, so a value set for one row
// stays in force for the following ones until video() or a fresh ExportSettings replaces the
// object.
void TestEncoderArgs::encoderArgs_data()
{
    QTest::addColumn<ExportSettings>("settings");
    QTest::addColumn<bool>("withAudio");
    QTest::addColumn<QStringList>("expected");

    ExportSettings s = video(VideoCodec::H264, ExportContainer::MP4);
    QTest::newRow("h264 mp4 with sound")
        << s << true << words("-c:v libx264 -preset medium -crf 20 -pix_fmt yuv420p -c:a aac -b:a 192k -movflags +faststart");

    // The x264 quality is held within 0 to 51: 60 becomes 51 here, and -3 becomes 0 in the next
    // row.
    s.crf = 60;
    QTest::newRow("crf clamped high") << s << false
                                      << words("-c:v libx264 -preset medium -crf 51 -pix_fmt yuv420p -movflags +faststart");
    s.crf = -3;
    QTest::newRow("crf clamped low") << s << false
                                     << words("-c:v libx264 -preset medium -crf 0 -pix_fmt yuv420p -movflags +faststart");

    s = video(VideoCodec::H264, ExportContainer::MKV);
    // A bitrate other than zero replaces -crf. It is clamped first and the other two values follow
    // from the result: 50 becomes 100, maxrate is 1.5 times that (150) and bufsize twice that
    // (200). MKV gets no -movflags, unlike MP4 and MOV.
    s.videoBitrateKbps = 50;
    QTest::newRow("bitrate raised to 100")
        << s << false << words("-c:v libx264 -preset medium -b:v 100k -maxrate 150k -bufsize 200k -pix_fmt yuv420p");
    s.videoBitrateKbps = 500000;
    QTest::newRow("bitrate lowered to 400000") << s << false
                                               << words("-c:v libx264 -preset medium -b:v 400000k -maxrate 600000k "
                                                        "-bufsize 800000k -pix_fmt yuv420p");
    // 101 * 1.5 is 151.5, and the expected 151k shows that the half is dropped rather than rounded
    // up.
    s.videoBitrateKbps = 101;
    QTest::newRow("maxrate rounds down")
        << s << false << words("-c:v libx264 -preset medium -b:v 101k -maxrate 151k -bufsize 202k -pix_fmt yuv420p");

    // For libaom, as for libvpx below, -crf gives constant quality only together with -b:v 0;
    // otherwise the number would act as a limit on a bitrate-driven encode.
    s = video(VideoCodec::AV1, ExportContainer::MKV);
    s.crf = 28;
    QTest::newRow("av1 cpu") << s << true
                             << words("-c:v libaom-av1 -cpu-used 4 -crf 28 -b:v 0 -pix_fmt yuv420p -c:a aac -b:a 192k");

    // VP9 has no NVENC name in the table above, so the vendor is passed over and the CPU encoder
    // is used. WebM also switches the sound from AAC to Opus, with its lower default of 128k.
    s = video(VideoCodec::VP9, ExportContainer::WebM, EncoderVendor::Nvenc);
    s.crf = 31;
    QTest::newRow("vp9 ignores hardware")
        << s << true << words("-c:v libvpx-vp9 -crf 31 -b:v 0 -row-mt 1 -pix_fmt yuv420p -c:a libopus -b:a 128k");
    // The crf of 31 is still set, but the bitrate wins: both -crf and -b:v 0 disappear, while
    // -row-mt 1 stays.
    s.videoBitrateKbps = 2000;
    QTest::newRow("vp9 bitrate") << s << false
                                 << words("-c:v libvpx-vp9 -row-mt 1 -b:v 2000k -maxrate 3000k -bufsize 4000k -pix_fmt yuv420p");

    // The GPU encoders take the same quality number of 20 under other options: -cq for NVENC,
    // -global_quality for Quick Sync and -qp_i with -qp_p for AMF.
    s = video(VideoCodec::H265, ExportContainer::MP4, EncoderVendor::Nvenc);
    QTest::newRow("nvenc quality") << s << false
                                   << words("-c:v hevc_nvenc -preset p5 -rc vbr -cq 20 -b:v 0 -pix_fmt yuv420p "
                                            "-movflags +faststart");
    s = video(VideoCodec::H264, ExportContainer::MOV, EncoderVendor::QuickSync);
    QTest::newRow("qsv quality") << s << false
                                 << words("-c:v h264_qsv -global_quality 20 -pix_fmt yuv420p -movflags +faststart");
    s.videoBitrateKbps = 1000;
    QTest::newRow("qsv bitrate") << s << false
                                 << words("-c:v h264_qsv -b:v 1000k -maxrate 1500k -bufsize 2000k -pix_fmt yuv420p "
                                          "-movflags +faststart");
    s = video(VideoCodec::AV1, ExportContainer::MKV, EncoderVendor::Amf);
    QTest::newRow("amf quality") << s << false
                                 << words("-c:v av1_amf -quality quality -rc cqp -qp_i 20 -qp_p 20 -pix_fmt yuv420p");
    // For AMF a bitrate also changes the rate control mode, from cqp to vbr_peak, besides dropping
    // the two quantiser values.
    s.videoBitrateKbps = 1000;
    QTest::newRow("amf bitrate") << s << false
                                 << words("-c:v av1_amf -quality quality -rc vbr_peak -b:v 1000k -maxrate 1500k "
                                          "-bufsize 2000k -pix_fmt yuv420p");

    // The vendor, the bitrate and the request for sound are all set here and must leave no trace:
    // GIF has no use for them, and -an keeps sound out. PNG below behaves the same.
    s = video(VideoCodec::GIF, ExportContainer::GIF, EncoderVendor::Nvenc);
    s.videoBitrateKbps = 5000;
    QTest::newRow("gif") << s << true << words("-c:v gif -loop 0 -an");
    s = video(VideoCodec::PNG, ExportContainer::PngSequence);
    s.videoBitrateKbps = 5000;
    QTest::newRow("png") << s << true << words("-c:v png -an");

    // Sound-only rows start from fresh settings. The AAC row expects 256k despite the 64 set here,
    // and writes sound although withAudio is false, so audioOnly overrides both.
    s = ExportSettings{};
    s.audioOnly = true;
    s.audioBitrateKbps = 64;
    QTest::newRow("audio only aac") << s << false << words("-vn -c:a aac -b:a 256k");
    s.audioFormat = AudioExportKind::Mp3;
    QTest::newRow("audio only mp3") << s << true << words("-vn -c:a libmp3lame -q:a 2");
    s.audioFormat = AudioExportKind::Wav;
    QTest::newRow("audio only wav") << s << true << words("-vn -c:a pcm_s16le");
    s.audioFormat = AudioExportKind::Flac;
    QTest::newRow("audio only flac") << s << true << words("-vn -c:a flac");
}

void TestEncoderArgs::encoderArgs()
{
    QFETCH(ExportSettings, settings);
    QFETCH(bool, withAudio);
    QFETCH(QStringList, expected);
    QCOMPARE(videoEncoderArgs(settings, withAudio), expected);
}

// Zero asks for the container's default, 192k for AAC and 128k for Opus; other values are clamped
// to 32 to 512. GIF and PNG get no arguments even with a bitrate given.
void TestEncoderArgs::audioBitrates_data()
{
    QTest::addColumn<ExportContainer>("container");
    QTest::addColumn<int>("kbps");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("16 raised") << ExportContainer::MP4 << 16 << words("-c:a aac -b:a 32k");
    QTest::newRow("1000 lowered") << ExportContainer::MOV << 1000 << words("-c:a aac -b:a 512k");
    QTest::newRow("aac default") << ExportContainer::MKV << 0 << words("-c:a aac -b:a 192k");
    QTest::newRow("opus default") << ExportContainer::WebM << 0 << words("-c:a libopus -b:a 128k");
    QTest::newRow("gif none") << ExportContainer::GIF << 192 << QStringList();
    QTest::newRow("png none") << ExportContainer::PngSequence << 192 << QStringList();
}

void TestEncoderArgs::audioBitrates()
{
    QFETCH(ExportContainer, container);
    QFETCH(int, kbps);
    QFETCH(QStringList, expected);
    QCOMPARE(audioArgsForContainer(container, kbps), expected);
}

void TestEncoderArgs::encoderTestCachesItsAnswer()
{
    // An empty name, which gpuEncoderName() returns when there is no GPU encoder, counts as usable
    // and must not leave an entry in the cache.
    QVERIFY(isEncoderUsable(QString()));
    QVERIFY(!encoderProbeCache().contains(QString()));

    // A real run: the CPU encoder works, a made-up one does not.
    QVERIFY(isEncoderUsable(QStringLiteral("libx264")));
    QVERIFY(!isEncoderUsable(QStringLiteral("no_such_encoder")));
    // The fallback is true, so a missing entry fails as well; only a stored false passes.
    QCOMPARE(encoderProbeCache().value(QStringLiteral("no_such_encoder"), true), false);

    // A stored answer is returned without asking ffmpeg again.
    encoderProbeCache().insert(QStringLiteral("h264_nvenc"), true);
    QVERIFY(isEncoderUsable(QStringLiteral("h264_nvenc")));
    // libx264 has just passed a real run, so a false answer now can only have come from the cache.
    encoderProbeCache().insert(QStringLiteral("libx264"), false);
    QVERIFY(!isEncoderUsable(QStringLiteral("libx264")));
    encoderProbeCache().clear();
}

// Requests are answered through a signal carrying name and result, in the order they were made.
// The cache is emptied first, since a stored answer would keep a request from starting a test.
void TestEncoderArgs::backgroundEncoderTestsAnswerOneByOne()
{
    encoderProbeCache().clear();
    EncoderTests &tests = EncoderTests::instance();
    QCOMPARE(EncoderTests::answer(QString()), std::optional<bool>(true));
    // This negates the optional, not the bool in it: it checks that no answer is known yet, not
    // that the answer is false.
    QVERIFY(!EncoderTests::answer(QStringLiteral("libx264")));

    // The spy is attached before the first request so that no answer can be missed.
    QSignalSpy answered(&tests, &EncoderTests::answered);
    tests.request(QStringLiteral("no_such_encoder"));
    tests.request(QStringLiteral("libx264"));
    tests.request(QStringLiteral("no_such_encoder")); // under test already: not queued twice
    // libx264 was requested second and no answer has been awaited, yet it already has to be
    // reported as being tested.
    QVERIFY(tests.isTesting(QStringLiteral("libx264")));
    // Runs the event loop until the answers arrive. Three requests give two answers, because the
    // repeated name was dropped.
    QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 2, 60000);
    QCOMPARE(answered.at(0), (QVariantList{QStringLiteral("no_such_encoder"), false}));
    QCOMPARE(answered.at(1), (QVariantList{QStringLiteral("libx264"), true}));
    QVERIFY(!tests.isTesting(QStringLiteral("libx264")));
    // The answers went into the cache the blocking test reads.
    QVERIFY(isEncoderUsable(QStringLiteral("libx264")));
    QCOMPARE(EncoderTests::answer(QStringLiteral("no_such_encoder")), std::optional<bool>(false));

    // An answer set meanwhile stands, and a known name is not tested again.
    encoderProbeCache().insert(QStringLiteral("libx264rgb"), false);
    tests.request(QStringLiteral("libx264rgb"));
    QVERIFY(!tests.isTesting(QStringLiteral("libx264rgb")));
    // Still two: a request for a name with a stored answer emits no signal either.
    QCOMPARE(answered.size(), 2);
    encoderProbeCache().clear();
}

void TestEncoderArgs::ffmpegComesFromThePath()
{
    // No ffmpeg beside the test program, so the bare name is left to the PATH.
    QCOMPARE(ffmpegExecutable(), QStringLiteral("ffmpeg"));
}

QTEST_GUILESS_MAIN(TestEncoderArgs)
#include "tst_encoderargs.moc"
