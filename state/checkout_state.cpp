/*
 * Defines the single global record that the header declares extern.
 */
#include "state/checkout_state.h"

CheckoutState checkoutState;
