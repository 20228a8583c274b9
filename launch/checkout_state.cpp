/*
 * Defines the global checkoutState object, which lives for the whole run.
 */
#include "launch/checkout_state.h"

CheckoutState checkoutState;
