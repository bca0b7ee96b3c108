/** Replaces the page with a plain explanation when the page cannot start. */
export function showStartupFailure(root: HTMLElement, message: string): void {
  console.error(message)

  const page = document.createElement('div')
  page.className = 'min-h-screen px-6 py-24'

  const panel = document.createElement('div')
  panel.setAttribute('role', 'alert')
  panel.className = 'mx-auto max-w-lg rounded-lg border bg-card p-6 text-card-foreground shadow-lg'

  const title = document.createElement('h1')
  title.className = 'mb-2 text-lg font-semibold'
  title.textContent = 'Domivel ne peut pas démarrer'

  const text = document.createElement('p')
  text.className = 'text-sm text-muted-foreground'
  text.textContent = message

  panel.append(title, text)
  page.append(panel)
  root.replaceChildren(page)
}
