// Change capture: triggers on every exposed table write each inserted, updated or deleted row
// into a journal table, in the writing transaction itself, so a change exists exactly when its
// transaction commits. After each commit the journal is read in order and handed on.
//
// Triggers that complete a write (updated_at, figures the service computes) change the row again
// inside the same statement, as a BEFORE trigger would in PostgreSQL; those follow-up changes are
// merged into the change they complete, so one write gives one change with the final row.
#pragma once

#include "db/database.hpp"
#include "realtime/change.hpp"
#include "schema/catalogue.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace domivel::dataservice::realtime {

class ChangeJournal {
public:
    // Creates the journal afresh (nobody listens before start) and (re)creates the capture
    // triggers of `tables` from the catalogue, so columns added by later migrations are
    // captured too.
    ChangeJournal(db::Database& db, const schema::Catalogue& catalogue,
                  std::span<const std::string> tables);
    ChangeJournal(const ChangeJournal&) = delete;
    ChangeJournal& operator=(const ChangeJournal&) = delete;

    // The changes committed since the last call, oldest first; nullopt when the connection has
    // written nothing since (cheap: no query). Not while a transaction is open. With
    // `wanted` false the rows are skipped without being read.
    std::optional<std::vector<Change>> take(db::Database& db, bool wanted);

    // Deletes the rows taken so far, once there are enough of them to be worth a commit. Call
    // after handing the changes on: it is not on their way.
    void forget_taken(db::Database& db);

private:

    std::int64_t last_seq_ = 0;
    std::int64_t undeleted_ = 0;  // rows taken but still in the table
    std::int64_t seen_total_changes_ = -1;
    db::Statement read_;
    db::Statement last_;
    db::Statement delete_;
    db::Statement read_synchronous_;
};

// The SQL that (re)creates the capture triggers of one table. Exposed for tests.
std::string capture_triggers_sql(const schema::Table& table);

// Folds each change that continues an earlier change of the same row (`row_ids`, parallel to
// `changes`: its old row is the earlier one's new row, or the other way round) into that
// earlier change. Exposed for tests.
std::vector<Change> merge_follow_ups(std::vector<Change> changes, const std::vector<std::int64_t>& row_ids);

}  // namespace domivel::dataservice::realtime
