import { useCallback, useEffect, useState } from 'react'

/** From this inner width up the sidebar is part of the layout; below it is a drawer. */
export const WIDE_LAYOUT_MIN_WIDTH = 1024

export function isWideWindow(innerWidth: number): boolean {
  return innerWidth >= WIDE_LAYOUT_MIN_WIDTH
}

export interface SidebarState {
  open: boolean
  wide: boolean
  openSidebar: () => void
  closeSidebar: () => void
}

/** The sidebar's open flag: every resize recomputes it from the width, the controls change it between. */
export function useSidebarState(): SidebarState {
  const [wide, setWide] = useState(() => isWideWindow(window.innerWidth))
  const [open, setOpen] = useState(() => isWideWindow(window.innerWidth))

  useEffect(() => {
    const onResize = () => {
      const nowWide = isWideWindow(window.innerWidth)
      setWide(nowWide)
      setOpen(nowWide)
    }
    window.addEventListener('resize', onResize)
    return () => window.removeEventListener('resize', onResize)
  }, [])

  const openSidebar = useCallback(() => setOpen(true), [])
  const closeSidebar = useCallback(() => setOpen(false), [])
  return { open, wide, openSidebar, closeSidebar }
}
