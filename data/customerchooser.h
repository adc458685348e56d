#pragma once

// The customer search dialog as the new-vehicle rule needs it: a vehicle entered outside the customer
// entry form gets its owner from there. The dialog implements this and registers itself with
// BikeModule::setCustomerChooser().
class CustomerChooser {
public:
    virtual ~CustomerChooser() = default;
    // Shows the search modally. Returns true when the user chose a customer; that customer is then the
    // current record of BikeModule's KokyakuTable. False when the user chose none.
    virtual bool chooseCustomer() = 0;
};
