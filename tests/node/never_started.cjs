'use strict';
// A store's process of its own for checkout.test.mjs: it starts a checkout that cannot start, cancels it when
// the row says, as a store's window closing does, and prints what it saw. That this process then ends by
// itself is half the test: a timer or a handle the wrapper left behind would keep it running.
//
// Argument: the row as JSON: { program, cancel: 'at-once' | 'after-outcome' | 'never', closeWindow: 'fails' |
// 'none', useUpDescriptors }.

const fs = require('node:fs');
const { startCheckout } = require('../../examples/node/checkout.js');

async function main() {
    const row = JSON.parse(process.argv[2]);
    // Every descriptor taken, so that Node has none left for the child's pipes (run under a low `ulimit -n`).
    const held = [];
    if (row.useUpDescriptors) {
        try {
            for (;;)
                held.push(fs.openSync('/dev/null', 'r'));
        } catch (error) {
            if (error.code !== 'EMFILE')
                throw error;
        }
    }
    let attempts = 0;
    const options = {
        program: row.program,
        address: 'https://checkout.stripe.com/c/pay/cs_test_node',
        closeGraceMs: 60000, // a grace timer left running would hold this process for a minute
    };
    // What taskkill /PID answers for a process that does not exist: it fails, as it does while there is no
    // window. 'none' leaves the wrapper's own way, a forced end here on Linux.
    if (row.closeWindow === 'fails')
        options.closeWindow = () => (++attempts, Promise.resolve(false));
    let checkout;
    try {
        checkout = startCheckout(options);
    } catch (error) {
        console.log(JSON.stringify({ threw: error.code ?? error.message }));
        return;
    }
    let ends = 0;
    checkout.on('end', () => ++ends);
    if (row.cancel === 'at-once')
        checkout.cancel('window closed');
    const outcome = await checkout.outcome;
    for (const fd of held)
        fs.closeSync(fd);
    if (row.cancel === 'after-outcome')
        checkout.cancel('window closed');
    // A forced end has nothing to end either.
    checkout.kill();
    console.log(JSON.stringify({
        ending: outcome.ending, error: outcome.error?.code ?? null, cancelled: outcome.cancelled,
        forced: outcome.forced, attempts, ends,
    }));
}

main();
