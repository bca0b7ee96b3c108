import { useEffect, useState, type ReactNode } from 'react'
import './frame.css'

/** Length of each half of a switch; keep in step with `.frame-view-leave` in frame.css. */
export const VIEW_FADE_MS = 200

interface FadeSwitchProps<Key extends string> {
  viewKey: Key
  render: (key: Key) => ReactNode
}

/**
 * Shows one view at a time: when the key changes, the old view fades out completely before the
 * new one is mounted and fades in.
 */
export function FadeSwitch<Key extends string>({ viewKey, render }: FadeSwitchProps<Key>) {
  const [shownKey, setShownKey] = useState(viewKey)
  const leaving = shownKey !== viewKey

  useEffect(() => {
    if (!leaving) return
    const timer = window.setTimeout(() => setShownKey(viewKey), VIEW_FADE_MS)
    return () => window.clearTimeout(timer)
  }, [leaving, viewKey])

  return (
    <div key={shownKey} className={leaving ? 'frame-view-leave' : 'frame-view-enter'}>
      {render(shownKey)}
    </div>
  )
}
