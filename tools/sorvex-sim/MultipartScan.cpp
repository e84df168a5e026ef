/*
 * Rebuilds a multipart/form-data body as its parts arrive and counts the queries in it, without
 * holding the whole body. beginPart writes a part's head and closes the part before, content
 * writes the part's bytes and collects them, and finish closes the last part and writes the
 * closing delimiter; fill then copies what was found into a SimSearch. Every framed byte goes
 * through put, which counts it and hands it to the optional sink. The FILE part is read line by
 * line as "BEGIN IONS" blocks or .pkl lists, each query adding to its own hash and to the running
 * hash of the whole upload, while other parts keep their value until the part ends.
 */
#include "MultipartScan.h"

#include "SearchOracle.h"

#include <QList>

#include <cstring>

namespace sorvexsim {

namespace {
// A line or field value past its limit is cut but still framed and counted in full.
constexpr qsizetype kMaxLine = 1 << 20;  // longer lines are cut, never held whole
constexpr qsizetype kMaxFieldValue = 1 << 16;
}  // namespace

void MultipartScan::put(const QByteArray& bytes) {
    bytes_ += bytes.size();
    if (out_) out_(bytes);
}

void MultipartScan::beginPart(const QByteArray& name, const QByteArray& fileName, const QByteArray& contentType,
                              bool hasFileName) {
    // Closing the previous part here means a caller can simply start the next one; endPart writes
    // the CRLF that ends the previous part's content before this delimiter.
    endPart();
    QByteArray head = delimiter_ + "\r\nContent-Disposition: form-data; name=\"" + name + '"';
    if (hasFileName) head += "; filename=\"" + fileName + '"';
    head += "\r\n";
    if (!contentType.isEmpty()) head += "Content-Type: " + contentType + "\r\n";
    put(head + "\r\n");
    inPart_ = true;
    ++parts_;
    partName_ = name;
    // Per-part state is reset, so a .pkl query or ions block never runs on into the next part.
    pending_.clear();
    inIons_ = false;
    inPkl_ = false;
}

void MultipartScan::content(const char* data, size_t size) {
    put(QByteArray::fromRawData(data, qsizetype(size)));
    if (partName_ != "FILE") {
        // A field value keeps at most 64 KiB; the rest is dropped from the value but was already
        // framed above.
        if (pending_.size() < kMaxFieldValue) pending_.append(data, std::min<qsizetype>(qsizetype(size), kMaxFieldValue - pending_.size()));
        return;
    }
    const char* p = data;
    const char* end = data + size;
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* stop = nl ? nl : end;
        if (pending_.size() < kMaxLine) pending_.append(p, std::min<qsizetype>(stop - p, kMaxLine - pending_.size()));
        // A piece ending without a newline leaves its unfinished line in pending_ for the next
        // piece or for endPart.
        if (!nl) return;
        fileLine(pending_);
        pending_.clear();
        p = nl + 1;
    }
}

namespace {

// A .pkl list's query begins with "precursor-m/z intensity charge": three numbers.
bool isPklHead(const QByteArray& text) {
    const QList<QByteArray> fields = text.simplified().split(' ');
    if (fields.size() != 3) return false;
    for (const QByteArray& f : fields) {
        bool number = false;
        f.toDouble(&number);
        if (!number) return false;
    }
    return true;
}

}  // namespace

void MultipartScan::fileLine(const QByteArray& raw) {
    // A CR before the newline is dropped, so CRLF and LF files give the same lines and hashes.
    const QByteArray text = raw.endsWith('\r') ? raw.left(raw.size() - 1) : raw;
    if (text == "BEGIN IONS") {
        // A "BEGIN IONS" line first closes any open .pkl query, which is counted before the block
        // starts.
        endPklQuery();
        inIons_ = true;
        queryHash_ = kEmptyContentHash;
        queryTitle_.clear();
    }
    if (!inIons_) {
        pklLine(text);
        return;
    }
    // Every line of a block, BEGIN and END lines included, goes into both hashes; lines outside
    // blocks are handed to the .pkl reader.
    hash_ = addContentLine(hash_, text);
    queryHash_ = addContentLine(queryHash_, text);
    if (text.startsWith("TITLE=")) queryTitle_ = text.mid(6);
    if (text == "END IONS") {
        inIons_ = false;
        countQuery();
    }
}

// A peak list in the .pkl format: a query is its head line and the
// "m/z intensity" lines after it, up to a blank line or the next head.
void MultipartScan::pklLine(const QByteArray& text) {
    if (text.trimmed().isEmpty()) {
        endPklQuery();
        return;
    }
    if (isPklHead(text)) {
        endPklQuery();
        inPkl_ = true;
        queryHash_ = kEmptyContentHash;
        queryTitle_.clear();
    }
    // Lines before the first head line of a list are skipped and hash nothing.
    if (!inPkl_) return;
    hash_ = addContentLine(hash_, text);
    queryHash_ = addContentLine(queryHash_, text);
}

void MultipartScan::endPklQuery() {
    if (!inPkl_) return;
    inPkl_ = false;
    countQuery();
}

void MultipartScan::countQuery() {
    ++found_.queries;
    found_.queryHashes.append(queryHash_);
    // A query's text looks like "query=3,title=abc"; a .pkl query has no TITLE line, so its title
    // is empty.
    found_.queryTexts.append(QStringLiteral("query=%1,title=%2").arg(found_.queries).arg(QString::fromLatin1(queryTitle_)));
}

void MultipartScan::endPart() {
    if (!inPart_) return;
    inPart_ = false;
    put("\r\n");
    if (partName_ == "FILE") {
        // A last line without a newline is still read before the part is closed.
        if (!pending_.isEmpty()) fileLine(pending_);
        pending_.clear();
        endPklQuery();
        return;
    }
    const QString name = QString::fromLatin1(partName_);
    // A QUE value counts as a query only when it starts with "query="; its own hash is fnv1a of
    // the value, while the value also feeds the upload's running hash. Other QUE values and
    // INTERMEDIATE parts are not kept as fields.
    if (name == QLatin1String("QUE") && pending_.startsWith("query=")) {
        ++found_.queries;
        hash_ = addContentLine(hash_, pending_);
        found_.queryTexts.append(QString::fromLatin1(pending_));
        found_.queryHashes.append(fnv1a(pending_));
    } else if (name != QLatin1String("INTERMEDIATE") && name != QLatin1String("QUE")) {
        found_.fields.append({name, QString::fromLatin1(pending_)});
    }
}

void MultipartScan::finish() {
    endPart();
    put(delimiter_ + "--\r\n");
}

void MultipartScan::fill(SimSearch& search) const {
    search.queries = found_.queries;
    search.hash = hash_;
    search.fields = found_.fields;
    search.queryTexts = found_.queryTexts;
    search.queryHashes = found_.queryHashes;
}

}  // namespace sorvexsim
