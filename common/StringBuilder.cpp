/*
 * Collects byte pieces in a list and joins them into one array on request. Capacity is tracked
 * apart from the count of stored pieces and grows in steps of the growth rate. The first add
 * creates the buffer with the initial capacity, after which that capacity can no longer be
 * changed. Bad arguments and failed adds are reported through reportError, not thrown to the
 * caller.
 */
#include "common/StringBuilder.h"

#include "common/EventSink.h"
#include "platform/Error.h"

#include <limits>

namespace common {

void clsStringBuilder::setLGrowthRate(long rate) {
    if (rate < 1) {
        reportError(QStringLiteral("Numerical error in clsStringBuilder"));
        return;
    }
    lGrowthRate_ = rate;
}

void clsStringBuilder::CreateBuffer() {
    pieces_.reserve(initialCapacity_);
    lCapacity_ = initialCapacity_;
    allocated_ = true;
}

void clsStringBuilder::GrowBuffer() {
    // Refuses a step past long's range: with rate 10, a capacity within 10 of the maximum throws
    // Overflow.
    if (lCapacity_ > std::numeric_limits<long>::max() - lGrowthRate_)
        throw platform::Error(platform::errnum::Overflow, QStringLiteral("Overflow"));
    pieces_.reserve(lCapacity_ + lGrowthRate_);
    lCapacity_ += lGrowthRate_;
}

void clsStringBuilder::add(const QByteArray& piece) {
    try {
        if (!allocated_) CreateBuffer();
        // Grows by one step only when full: with capacity 4 and rate 2, the fifth piece raises
        // capacity to 6.
        if (lCapacity_ < lCount_ + 1) GrowBuffer();
        pieces_.append(piece);
        ++lCount_;
    } catch (const std::bad_alloc&) {
        reportError(platform::numberedReport(QStringLiteral("(TVS1008) "), platform::errnum::OutOfMemory,
                                             QStringLiteral("Out of memory")));
    } catch (const std::exception& e) {
        reportError(platform::errorReport(QStringLiteral("(TVS1008) "), e));
    }
}

QByteArray clsStringBuilder::Item(long index) const {
    if (index < 0 || index >= lCount_) {
        reportError(QStringLiteral("Index out of bounds in clsStringBuilder"));
        return {};
    }
    return pieces_[index];
}

void clsStringBuilder::SetInitialCapacity(long capacity) {
    // Ignored once the first add has created the buffer.
    if (allocated_) return;
    if (capacity < 1) {
        reportError(QStringLiteral("Initial Capacity must greater than zero in clsStringBuilder"));
        return;
    }
    initialCapacity_ = capacity;
}

QByteArray clsStringBuilder::GetContent() const {
    // Sizes are summed first so the result is allocated once.
    qsizetype total = 0;
    for (const QByteArray& p : pieces_) total += p.size();
    QByteArray out;
    out.reserve(total);
    for (const QByteArray& p : pieces_) out += p;
    return out;
}

}  // namespace common
