// Proves the page came from the embedded files: a module script that counts visits in the
// profile's local storage and reports what the window gave it.
const visits = Number(localStorage.getItem("fixture-visits") ?? "0") + 1;
localStorage.setItem("fixture-visits", String(visits));
console.log(`fixture: visits=${visits} viewport=${innerWidth}x${innerHeight} ` +
            `origin=${location.origin} secure=${isSecureContext}`);

const fallback = await fetch("./reset-password");
console.log(`fixture: fallback=${fallback.status} ${fallback.headers.get("content-type")}`);
