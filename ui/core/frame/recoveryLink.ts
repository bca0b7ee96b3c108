/** Whether a URL fragment ("#…", read as query parameters) comes from a password-recovery link. */
export function isRecoveryFragment(hash: string): boolean {
  const text = hash.startsWith('#') ? hash.slice(1) : hash
  return new URLSearchParams(text).get('type') === 'recovery'
}

// Taken when this module is first evaluated, which the entry point arranges to happen before the
// data client exists: the client removes the session parameters from the fragment as it starts.
const fragmentAtLaunch = typeof window === 'undefined' ? '' : window.location.hash

/** Whether the page was opened from a password-recovery link. */
export function openedFromRecoveryLink(): boolean {
  return isRecoveryFragment(fragmentAtLaunch)
}
