#pragma once

// Where a report's records come from: the report windows implement it over their print table. The
// preview positions it at the first record of a page; the grid's per-cell handler reads the current
// record and moves on, one record per cell.
class LRRecordSource {
public:
    virtual ~LRRecordSource() = default;
    virtual int recordCount() const = 0;
    // Makes record recordNo (from 1) current; beyond the last record the source is at its end.
    virtual void moveTo(int recordNo) = 0;
    // Whether record recordNo exists; a source that can tell without counting every record says so
    // here, so that the first page of a large table shows without a count.
    virtual bool hasRecord(int recordNo) const { return recordNo >= 1 && recordNo <= recordCount(); }
};

// The pages of a report in the preview: the first record on display s (from 1) and N records a page.
// The last page always shows the last N records, so it is full whenever the table holds N or more.
class LRPageModel {
public:
    LRPageModel(int recordCount = 0, int recordsPerPage = 1);

    void setRecordCount(int count);
    void setRecordsPerPage(int count);
    int recordCount() const { return m_count; }
    int recordsPerPage() const { return m_perPage; }

    int firstRecord() const { return m_first; } // s
    void toFirst() { m_first = 1; }
    void toNext();
    void toPrior();
    void toLast();
    void moveTo(int firstRecord);

    bool hasPrior() const { return m_first > 1; }
    bool hasNext() const { return m_first + m_perPage <= m_count; } // records follow the page
    // (s - 1) / N taken up to the next whole number, plus 1.
    int pageNumber() const { return (m_first - 1 + m_perPage - 1) / m_perPage + 1; }
    // The pages a print of all records takes (none for an empty table).
    int pageCount() const { return (m_count + m_perPage - 1) / m_perPage; }

private:
    int m_count;
    int m_perPage;
    int m_first = 1;
};
