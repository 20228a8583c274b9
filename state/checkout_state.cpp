#include "state/checkout_state.h"

CheckoutState checkoutState;

UnpaidEnding unpaidEnding(const CheckoutState& state, bool failure, bool sessionEnding) {
    if (sessionEnding)
        return UnpaidEnding::closed;
    if (failure || state.viewGone)
        return UnpaidEnding::failedLoad;
    return UnpaidEnding::closed;
}
