#include "state/checkout_state.h"

CheckoutState checkoutState;

UnpaidEnding unpaidEnding(const CheckoutState& state, UnpaidCause cause, bool sessionEnding) {
    if (sessionEnding)
        return UnpaidEnding::closed;
    if (cause == UnpaidCause::noView)
        return state.readySent ? UnpaidEnding::failedLoad : UnpaidEnding::noRuntime;
    if (cause == UnpaidCause::failure || state.viewGone)
        return UnpaidEnding::failedLoad;
    return UnpaidEnding::closed;
}
