#pragma once

#include "core/utils/fire_and_forget.h"
#include "sales/model/sales_customer_search_data.h"
#include "widgets/search/common_search.h"

#include <QLineEdit>

// The bill-to type-ahead over the tab's customer search list. Its owner runs
// the debounced search itself and, once the list is filled, asks the box to
// take the options again for the text still typed.
class CustomerSearchBox : public CommonSearch<SalesCustomerSearchData> {
public:
    using CommonSearch::CommonSearch;

    void showOptionsAgain()
    {
        fireAndForget(requestOptions(field()->text()), QStringLiteral("customer search options"));
    }

    // Stands for the kit's create-new-SKU entry, which a customer list never
    // holds: no record of a search carries this ID.
    static SalesCustomerSearchData noCreateEntry()
    {
        SalesCustomerSearchData none;
        none.userID = QStringLiteral("\x01no-create-entry");
        return none;
    }
};
