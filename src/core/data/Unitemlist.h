#pragma once
// The catalogue of the pick lists kept in table ITEMS: one request record per known list id
// (1 to 13) with the list's title and the longest entry it takes. The data module holds the
// catalogue for the whole run; a form that maintains a list hands a copy of its entry to
// EditItemList (unit Ungetgubun).
#include <QString>

#include <array>

// The known lists.
inline constexpr int kItemListMemoKinds = 1;
inline constexpr int kItemListProgressStates = 2;
inline constexpr int kItemListJobTitles = 3;
inline constexpr int kItemListDepartments = 4;
inline constexpr int kItemListBusinessTypes = 5;
inline constexpr int kItemListIndustries = 6;
inline constexpr int kItemListMainLines = 7;
inline constexpr int kItemListCompanyKinds = 8;
inline constexpr int kItemListPersonsInCharge = 9;
inline constexpr int kItemListProducts = 10;
inline constexpr int kItemListCallContents = 11;
inline constexpr int kItemListGroups = 12;
inline constexpr int kItemListCallStates = 13;
inline constexpr int kItemListCount = 13;

// Title fields are char[40] in the stored record: at most 39 CP949 bytes.
inline constexpr int kItemListTitleBytes = 39;

struct ItemListRequest
{
    int listId = 0;      // ITEMOID of the list
    int left = 0;        // -1: centred
    int top = 0;         // -1: centred
    int width = 0;       // editor width in pixels; 0: seven pixels per allowed byte
    int reserved = 0;    // -1
    QString title;       // caption of the editor and heading of its list
    QString secondTitle; // another wording of the title (the editor does not show it)
    quint8 inUse = 0;    // 1
    int maxLength = 0;   // longest DOC in CP949 bytes
};

// Entry 0 is not filled; entries 1 to 13 are the known lists.
using ItemListCatalogArray = std::array<ItemListRequest, kItemListCount + 1>;

// Clears the record and fills it for the list id: the catalogue's titles and maximum length
// (a general entry for an unknown id), left, top and reserved -1, width 0, in use 1.
void InitItemListRequest(ItemListRequest &request, int listId);
// Fills entries 1 to 13.
void InitItemListCatalog(ItemListCatalogArray &catalog);
