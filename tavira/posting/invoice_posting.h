// The posting of imported invoices, without a window: every invoice header
// of one direction that is ready becomes one balanced journal entry of kind
// "9" (imported invoice), a missing partner is created on the way, and no
// invoice is ever posted twice.
//
// Each invoice's lines are written whole, as one batch under the journal's
// write lock (posting::PostingSession); the run's invoices are made durable
// together (tables::SyncGroup, every second or so and at the end), and only
// then are their headers marked posted: a failure, a kill or a power cut
// never leaves part of a posting that the double-post guard would count as
// posted, nor a mark before its lines.  A header whose invoice the journal already
// holds (a run stopped between the lines and the mark) is marked by the next
// run, whatever its accounts and dates.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "tables/dbf.h"

namespace invoice_posting {

struct Settings {
    bool outgoing = true;          // "Kimenő számlák": the buyer is the partner
    tables::Date lastIssueDate;    // invoices issued on or before it
    bool privatePersons = false;   // "Partner nélküli (magánszemély)"
    QString cashText, otherText;   // the journal texts, as typed
    QString payableVat, reclaimableVat;
    int64_t month = 1;             // honap of every line
};

// An invoice passed over with a reason the user is told.
struct Refusal {
    QString number;
    QString reason;
};

struct Result {
    int posted = 0;
    QList<Refusal> refused;
    // Set when the run stopped: the message; invoices posted before stay posted.
    QString error;
};

// The key by which an invoice's tax number finds a partner: the first eight
// characters (the taxpayer number) of the number without blanks around it.
QString taxKey(const QString& taxNumber);

// Posts every header of the table that is ready, in table order.  step is
// called once for every header row, taken or not.
Result postInvoices(tables::Table& headers, tables::Table& journal, tables::Table& partners,
                    const Settings& settings, const std::function<void()>& step = {});

// The closing message of a run: "Adatátvétel befejezve. N számla könyvelve."
// and the invoices refused, each on a line of its own.
QString closingMessage(const Result& result);

}  // namespace invoice_posting
