#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

namespace sentrel {

// Uuencoding of files, whole or split into numbered part files, and the
// in-memory encoders and decoders beneath. The text it writes has one fixed
// layout the decoders rely on: CR LF line ends, "begin <name>" without a mode,
// lines of 45 bytes (63 characters with the line end), "`" for a zero value,
// then a "`" line and "end". Every operation answers true for done.
//
// Outputs are written beside their final name and put in place only when
// complete: a failed call leaves no output file behind.
class UUCode
{
public:
    // Shows a message to the user; the windows show it with an exclamation icon.
    using MessageCallback = std::function<void(const QString &text, const QString &title)>;

    // Without a callback, messages go to qWarning.
    explicit UUCode(MessageCallback showMessage = {});

    // Encodes inFile into the one text file outFile, replacing it.
    bool UUEncodeFile(const QString &inFile, const QString &outFile);
    // Encodes inFile into outPath as parts of at most maxFileSize bytes of data
    // lines each: <base><number>.UUE, or <base>.UUE when one part is enough.
    bool UUEncodeFiles(const QString &inFile, const QString &outPath, qint32 maxFileSize);

    // Finds the "begin " line in the first 512 bytes: outFile is the rest of the
    // line (a mode written by another tool included), uuStart the 1-based
    // position of the first data line.
    bool GetHeaderInfo(const QString &inFile, qint32 &uuStart, QString &outFile);
    // Decodes the one text file inFile into outFile, replacing it.
    bool UUDecodeFile(const QString &inFile, const QString &outFile);
    // Decodes inFile, or the series of parts when inFile is part 1 of one, into
    // outPath; an empty outFile takes the name of the "begin" line.
    bool UUDecodeFiles(const QString &inFile, const QString &outFile, const QString &outPath);

    // Encodes a block into complete lines. inData is padded with the filler
    // bytes in place.
    bool EncodeStream(QByteArray &inData, QByteArray &outData);
    // Encodes iRecLen bytes (a multiple of three) from iPos at oPos as groups of
    // four characters, then CR LF; both positions advance.
    bool EncodeRec(const QByteArray &inData, QByteArray &outData, qsizetype &iPos, qsizetype &oPos,
        int iRecLen);

    // Decodes a block of complete lines. done is set at the "`" line; false with
    // done set means the block held no data before it, false without done a line
    // shorter or longer than its length character says.
    bool DecodeStream(const QByteArray &inData, QByteArray &outData, bool &done);
    // Decodes the groups that carry oRecLen bytes from iPos to oPos and skips
    // the CR LF after them; false, moving nothing, when CR LF does not follow.
    bool DecodeRec(const QByteArray &inData, QByteArray &outData, qsizetype &iPos, qsizetype &oPos,
        int oRecLen);
    // Decodes the lines after a header block (up to the first empty line), taking
    // only lines whose length matches their length character.
    bool MIMEDecodeStream(const QByteArray &inData, QByteArray &outData, bool &done);

private:
    bool encodePart(QIODevice &in, const QString &partFile, qint64 byteCount, bool isFirst,
        bool isLast, const QString &name);
    bool decodePart(const QString &partFile, QIODevice &out, bool isFirst, bool &done);
    bool checkInputFile(const QString &path, QString &bareName);
    bool removeFile(const QString &path);

    // The body shared by whole files and parts: byteCount bytes of input in
    // 1800-byte blocks, or byteCount bytes of text in 2520-byte blocks.
    bool encodeBlocks(QIODevice &in, QIODevice &out, qint64 byteCount);
    bool decodeBlocks(QIODevice &in, QIODevice &out, qint64 byteCount, bool &done);

    MessageCallback m_showMessage;
};

} // namespace sentrel
