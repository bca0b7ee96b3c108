// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest'
import { render, type Rendered } from '../../testing/render'
import { Dialog, DialogContent, DialogDescription, DialogTitle } from './index'

describe('dialog labels', () => {
  let rendered: Rendered | undefined
  afterEach(() => rendered?.unmount())

  it.each([
    ['with a description', true],
    ['without a description', false],
  ])('%s: aria-describedby names an element that exists', (_case, withDescription) => {
    rendered = render(
      <Dialog open onOpenChange={() => undefined}>
        <DialogContent>
          <DialogTitle>Titre</DialogTitle>
          {withDescription && <DialogDescription>Texte</DialogDescription>}
        </DialogContent>
      </Dialog>,
    )
    const panel = document.querySelector('[role="dialog"]')!
    expect(document.getElementById(panel.getAttribute('aria-labelledby')!)?.textContent).toBe('Titre')
    const describedBy = panel.getAttribute('aria-describedby')
    if (withDescription) expect(document.getElementById(describedBy!)?.textContent).toBe('Texte')
    else expect(describedBy).toBeNull()
  })
})
