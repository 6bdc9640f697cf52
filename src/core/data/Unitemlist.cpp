/*
 * Turns a fixed table of list titles and entry lengths into request records, one at a time or for
 * the whole catalogue, with both paths sharing the same fill routine.
 */
#include "core/data/Unitemlist.h"

#include "core/text/Uncodec.h"

namespace {

struct CatalogRow
{
    // Read with fromUtf8, so the literals must be UTF-8 bytes.
    const char *title;
    const char *secondTitle;
    int maxLength;
};

// Indexed by list id; entry 0 is the general entry of any id outside the catalogue.
const CatalogRow kCatalog[kItemListCount + 1] = {
    {"구분", "구분 항목", 40},
    {"메모구분", "메모 구분", 20},
    {"진행상태", "진행 상태", 20},
    {"직책", "직책 구분", 20},
    {"부서", "부서 구분", 20},
    {"업태", "업태 구분", 20},
    {"업종", "업종 구분", 20},
    {"업체 주종목", "업체 주종목", 40},
    {"업체 구분", "업체 구분", 20},
    {"담당자 구분", "담당자", 20},
    {"상담내용(상품) 구분", "상담(상품) 구분", 16},
    {"통화내용 구분", "통화내용 구분", 10},
    {"소속 그룹", "소속 그룹명", 16},
    {"통화 상태 구분", "통화 상태 구분", 10},
};

} // namespace

void InitItemListRequest(ItemListRequest &request, int listId)
{
    request = ItemListRequest();
    // Ids 1 to 13 pick their own row; 0, 14 or a negative id falls to row 0, which keeps the index
    // in bounds.
    const CatalogRow &row = kCatalog[listId >= 1 && listId <= kItemListCount ? listId : 0];
    // Keeps the caller's id even when the general row supplied the titles.
    request.listId = listId;
    request.left = -1;
    request.top = -1;
    request.width = 0;
    request.reserved = -1;
    request.title = CutToBytes(QString::fromUtf8(row.title), kItemListTitleBytes);
    request.secondTitle = CutToBytes(QString::fromUtf8(row.secondTitle), kItemListTitleBytes);
    request.inUse = 1;
    request.maxLength = row.maxLength;
}

void InitItemListCatalog(ItemListCatalogArray &catalog)
{
    // Slot 0 stays a default record with inUse 0, not the general row.
    catalog[0] = ItemListRequest();
    for (int id = 1; id <= kItemListCount; ++id)
        InitItemListRequest(catalog[id], id);
}
