/*
 * Clamping keeps the record count at 0 or more and the page size at 1 or more, so the page
 * arithmetic never divides by zero. Every move keeps the first record at 1 or more.
 */
#include "lrpagemodel.h"

#include <algorithm>

LRPageModel::LRPageModel(int recordCount, int recordsPerPage)
    : m_count(std::max(0, recordCount))
    , m_perPage(std::max(1, recordsPerPage))
{
}

void LRPageModel::setRecordCount(int count)
{
    m_count = std::max(0, count);
}

void LRPageModel::setRecordsPerPage(int count)
{
    m_perPage = std::max(1, count);
}

void LRPageModel::toNext()
{
    if (hasNext())
        m_first += m_perPage;
}

void LRPageModel::toPrior()
{
    m_first = std::max(1, m_first - m_perPage);
}

void LRPageModel::toLast()
{
    // Example: 25 records at 10 a page start the last page at record 16.
    m_first = std::max(1, m_count - m_perPage + 1);
}

void LRPageModel::moveTo(int firstRecord)
{
    m_first = std::max(1, firstRecord);
}
